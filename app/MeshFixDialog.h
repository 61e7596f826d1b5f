#pragma once

#include <QByteArray>
#include <QDialog>
#include <QProcess>
#include <QString>

namespace Ui {
class MeshFixDialog;
}

// Runs the mesh-repair program on one STL file, shows its console output live,
// and reports whether the user wants the repaired file to replace the model.
class MeshFixDialog : public QDialog {
    Q_OBJECT

public:
    explicit MeshFixDialog(QWidget* parent = nullptr);
    ~MeshFixDialog() override;

    void setInputPath(const QString& path);
    void setOutputPath(const QString& path);
    // Receives the check box's state when the user presses OK; left alone otherwise.
    void setAutoLoadResult(bool* result);
    QProcess::ProcessState programState() const { return process->state(); }

public slots:
    int exec() override;
    void greadFromStdout();
    void gprocessExist(int exitCode, QProcess::ExitStatus exitStatus);
    // Cancel, Escape and the close button: the program is ended first.
    void reject() override;

private slots:
    void on_buttonBox_accepted();
    void on_buttonBox_rejected();

private:
    void takeOutput(bool finished);
    void finishLine(QByteArray segment);
    void showProvisional(const QString& text);
    void appendLine(const QString& text);
    void replaceLastLine(const QString& text);
    void removeLastLine();
    void stopProcess();

    Ui::MeshFixDialog* ui;
    QString outputPath;
    QString inputPath;
    QProcess* process;
    bool* autoLoadResult = nullptr;

    QByteArray pending;            // output after the last line feed
    bool provisionalShown = false; // the log's last line is the unfinished one
    bool logEmpty = true;
};
