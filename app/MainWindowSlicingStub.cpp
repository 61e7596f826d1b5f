// Without the slicing dialogs the slicing and printing commands do nothing.
#include "MainWindow.h"

void MainWindow::on_actionExport_triggered() {}
void MainWindow::on_actionExport_2_triggered() {}
void MainWindow::on_actionSetting_triggered() {}
void MainWindow::on_actionMake_triggered() {}
void MainWindow::on_actionPrint_triggered() {}
