/*
 * Runs the external repair program on inputPath with "-o" outputPath and streams its standard
 * output into the dialog's log as it arrives. OK becomes available only when the program exits
 * normally with code 0 and has written a non-empty output file. Callers set the paths and the
 * result pointer, then call exec(), which starts the program before entering the modal loop.
 * Output not yet ended by a line feed is kept in pending and shown as a provisional last line,
 * which later output replaces. stopProcess disconnects the process before ending it, on cancel and
 * on destruction, so a deliberate stop is never reported as a result.
 */
#include "MeshFixDialog.h"

#include "Folders.h"
#include "ProgramRunner.h"
#include "ui_MeshFixDialog.h"

#include <QDebug>
#include <QFileInfo>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace {

// Beyond 64 KiB without a line feed, the text is committed as a finished line so pending cannot
// grow without bound.
const int maxPendingBytes = 64 * 1024;

} // namespace

MeshFixDialog::MeshFixDialog(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::MeshFixDialog)
    , process(new QProcess)
{
    ui->setupUi(this);
    // Standard error goes to this program's own console; only standard output reaches the log.
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    connect(process, &QProcess::readyReadStandardOutput, this, &MeshFixDialog::greadFromStdout);
    connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            &MeshFixDialog::gprocessExist);
}

MeshFixDialog::~MeshFixDialog()
{
    stopProcess();
    delete process;
    delete ui;
}

void MeshFixDialog::setInputPath(const QString& path)
{
    inputPath = path;
}

void MeshFixDialog::setOutputPath(const QString& path)
{
    outputPath = path;
}

void MeshFixDialog::setAutoLoadResult(bool* result)
{
    autoLoadResult = result;
}

int MeshFixDialog::exec()
{
    // OK stays off until gprocessExist sees a good result; if the program is not found, nothing
    // starts and only Cancel can end the dialog.
    ui->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(false);
    const QString program = locateProgram(meshFixDirPath(), QStringLiteral("DaRivaRir"));
    const QStringList arguments{inputPath, QStringLiteral("-o"), outputPath};
    qDebug().noquote() << "GCode CMD: " + program + " " + arguments.join(QLatin1Char(' '));
    if (!program.isEmpty()) {
        process->setWorkingDirectory(meshFixDirPath());
        process->start(program, arguments, QIODevice::ReadWrite);
    }
    return QDialog::exec();
}

void MeshFixDialog::greadFromStdout()
{
    pending.append(process->readAllStandardOutput());
    takeOutput(false);
}

void MeshFixDialog::gprocessExist(int exitCode, QProcess::ExitStatus exitStatus)
{
    // Output can still be unread when finished arrives, so it is drained and flushed as a complete
    // line first.
    pending.append(process->readAllStandardOutput());
    takeOutput(true);
    if (exitStatus != QProcess::NormalExit)
        return; // a crash: only Cancel remains
    const QFileInfo output(outputPath);
    if (exitCode != 0) {
        appendLine(tr("\n\nFailed: the repair program ended with exit code %1.").arg(exitCode));
    } else if (!output.isFile() || output.size() == 0) {
        appendLine(tr("\n\nFailed: the repair program wrote no output file."));
    } else {
        ui->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(true);
        ui->buttonBox->button(QDialogButtonBox::Cancel)->setEnabled(false);
        appendLine(tr("\n\nFinish"));
    }
}

// Every line feed ends a line; carriage returns rewrite the line they are on, so
// only the text after the last one counts. The rest is the unfinished line.
void MeshFixDialog::takeOutput(bool finished)
{
    // Example: pending holds "50%\r60%\r70%\ndone". The first segment finishes as the line "70%",
    // and "done" stays pending as the provisional line.
    int lineFeed;
    while ((lineFeed = pending.indexOf('\n')) >= 0) {
        QByteArray segment = pending.left(lineFeed);
        pending.remove(0, lineFeed + 1);
        // A CRLF line ending is reduced to the bare text, so the stripped \r does not count as a
        // line rewrite.
        if (segment.endsWith('\r'))
            segment.chop(1);
        finishLine(segment);
    }
    if (pending.isEmpty())
        return;
    if (finished || pending.size() > maxPendingBytes) {
        finishLine(pending);
        pending.clear();
        return;
    }
    const int cr = pending.lastIndexOf('\r');
    showProvisional(QString::fromUtf8(cr >= 0 ? pending.mid(cr + 1) : pending));
}

void MeshFixDialog::finishLine(QByteArray segment)
{
    const int cr = segment.lastIndexOf('\r');
    const QString text = QString::fromUtf8(cr >= 0 ? segment.mid(cr + 1) : segment);
    // A segment whose last \r has nothing after it means the line was cleared, so the provisional
    // line is removed rather than replaced with an empty line.
    if (text.isEmpty() && cr >= 0) {
        if (provisionalShown)
            removeLastLine();
        provisionalShown = false;
        return;
    }
    if (provisionalShown)
        replaceLastLine(text);
    else
        appendLine(text);
    provisionalShown = false;
}

void MeshFixDialog::showProvisional(const QString& text)
{
    if (text.isEmpty()) {
        if (provisionalShown)
            removeLastLine();
        provisionalShown = false;
        return;
    }
    if (provisionalShown)
        replaceLastLine(text);
    else
        appendLine(text);
    provisionalShown = true;
}

// Plain text always: program output is never taken for markup.
void MeshFixDialog::appendLine(const QString& text)
{
    QTextCursor cursor(ui->meshFixOutput->document());
    cursor.movePosition(QTextCursor::End);
    // logEmpty prevents an empty first block, so the first line is written into the document's
    // initial block.
    if (!logEmpty)
        cursor.insertBlock();
    cursor.insertText(text);
    logEmpty = false;
}

void MeshFixDialog::replaceLastLine(const QString& text)
{
    // The selection runs from the start of the last block to its end, so insertText replaces only
    // that line.
    QTextCursor cursor(ui->meshFixOutput->document()->lastBlock());
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    cursor.insertText(text);
}

void MeshFixDialog::removeLastLine()
{
    QTextDocument* document = ui->meshFixOutput->document();
    QTextCursor cursor(document);
    // With one block left, the whole document is cleared and logEmpty is set, so the next append
    // does not open with a blank line.
    if (document->blockCount() <= 1) {
        cursor.select(QTextCursor::Document);
        cursor.removeSelectedText();
        logEmpty = true;
        return;
    }
    cursor.movePosition(QTextCursor::End);
    // Starting at the end of the previous block also removes the separator, so no empty line is
    // left behind.
    cursor.movePosition(QTextCursor::PreviousBlock);
    cursor.movePosition(QTextCursor::EndOfBlock);
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}

void MeshFixDialog::stopProcess()
{
    if (process->state() == QProcess::NotRunning)
        return;
    // Ending on purpose: its exit is no result to show.
    process->disconnect(this);
    process->terminate();
    // Allows 3 s after terminate, then kills the program and waits up to 3 s more.
    if (!process->waitForFinished(3000)) {
        process->kill();
        process->waitForFinished(3000);
    }
}

void MeshFixDialog::reject()
{
    stopProcess();
    QDialog::reject();
}

void MeshFixDialog::on_buttonBox_accepted()
{
    // Only OK writes the check box's state, and only if a pointer was given; otherwise the
    // caller's value is left untouched.
    if (autoLoadResult)
        *autoLoadResult = ui->autoLoadFixedFile->isChecked();
}

void MeshFixDialog::on_buttonBox_rejected()
{
    // reject() has already ended the program and closed the dialog.
}
