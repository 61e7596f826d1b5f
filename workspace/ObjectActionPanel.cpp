/*
 * Panel that mirrors the scene's selected extruder and model names. updatePanel pulls the extruder
 * from the scene into the combo box. refreshDisplay derives visibility and text from the combo
 * index. Only the activated slot, which Qt emits for user choices, writes back to the scene.
 */
#include "ObjectActionPanel.h"

#include "ui_ObjectActionPanel.h"

#include "WorkspaceScene.h"

#include <QFontMetrics>

ObjectActionPanel::ObjectActionPanel(WorkspaceScene* scene, QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::ObjectActionPanel)
    , scene(scene)
{
    ui->setupUi(this);
    updatePanel();
}

ObjectActionPanel::~ObjectActionPanel()
{
    delete ui;
}

void ObjectActionPanel::updatePanel()
{
    if (!scene)
        return;
    // setCurrentIndex triggers refreshDisplay through currentIndexChanged only when the index
    // changes. The explicit call below covers an unchanged index.
    ui->extrudersCmb->setCurrentIndex(scene->selectedExtruder());
    refreshDisplay();
}

void ObjectActionPanel::refreshDisplay()
{
    if (!scene)
        return;
    const int index = ui->extrudersCmb->currentIndex();
    // Any index other than 0 or 1, such as -1 from an empty combo, is shown as no selection, and
    // the combo is disabled until a later updatePanel.
    if (index != 0 && index != 1) {
        ui->extrudersCmb->setEnabled(false);
        ui->leftExtruder->hide();
        ui->rightExtruder->hide();
        ui->objectName->setText(tr("Nothing selected"));
        return;
    }
    QString names = scene->selectedModelNames();
    const QFontMetrics metrics(ui->objectName->font());
    // Names 100 pixels or wider are passed to elidedText at 420 pixels, which cuts only text wider
    // than 420 and adds an ellipsis at the right.
    if (metrics.horizontalAdvance(names) >= 100)
        names = metrics.elidedText(names, Qt::ElideRight, 420);
    ui->extrudersCmb->setEnabled(true);
    ui->leftExtruder->setVisible(index == 0);
    ui->rightExtruder->setVisible(index == 1);
    ui->objectName->setText(names);
}

void ObjectActionPanel::on_extrudersCmb_currentIndexChanged(int)
{
    refreshDisplay();
}

void ObjectActionPanel::on_extrudersCmb_activated(int index)
{
    if (!scene)
        return;
    // Writes the extruder only for a valid choice; refreshDisplay runs either way.
    if (index == 0 || index == 1)
        scene->setExtruderOfSelected(index);
    refreshDisplay();
}
