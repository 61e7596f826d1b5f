/*
 * Tests MeshFixDialog against a fake repair program copied to the tool path in a temporary
 * application tree. The test writes a script into the input file, and the fake follows its out,
 * sleep, file, exit and abort lines. The fake also records its arguments, working folder and pid
 * in <input>.record. run() writes a script, opens the dialog modally, and polls it with a timer.
 * It snapshots the log and buttons once the program has ended, or hands the dialog to a callback
 * once the program has started. The cases cover the form, how output chunks become log lines,
 * finish states, a missing program, tracing, and closing paths.
 */
#include "Folders.h"
#include "MeshFixDialog.h"
#include "TempAppTree.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

#include "QtPrinters.h"
#include <signal.h>

namespace {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    // An unreadable or absent file gives an empty array, so record() then yields no fields.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A script for the fake: each chunk is flushed, and separated from the next by a
// pause so that it arrives as its own notification.
QByteArray script(const QList<QByteArray>& chunks, const QByteArray& tail = "file fixed\nexit 0\n")
{
    QByteArray text = "#fake-meshfix\n";
    for (const QByteArray& chunk : chunks) {
        QByteArray escaped;
        for (const char c : chunk) {
            if (c == '\r')
                escaped += "\\r";
            else if (c == '\n')
                escaped += "\\n";
            else if (c == '\\')
                escaped += "\\\\";
            else if (static_cast<unsigned char>(c) > 127)
                escaped += "\\x" + QByteArray::number(static_cast<unsigned char>(c), 16);
            else
                escaped += c;
        }
        text += "out " + escaped + "\nsleep 40\n";
    }
    return text + tail;
}

// result is exec's return value; log and the two button states are taken at the moment the program
// ended; elapsedMs covers the whole exec.
struct Outcome {
    int result = -1;
    QString log;
    bool okEnabled = false;
    bool cancelEnabled = false;
    qint64 elapsedMs = 0;
};

class MeshFixDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Writing the placeholder creates the Win7_32 folder that the fake is then copied into.
        ASSERT_TRUE(tree.writeFile("tools/meshfix/Win7_32/.keep", ""));
        ASSERT_TRUE(copyRecursively(FAKE_MESHFIX_PATH, program()));
        work.setAutoRemove(true);
        input = work.filePath("Tolvex_7.stl");
        output = work.filePath("fixed model.stl");
    }

    QString program() const { return tree.path() + "tools/meshfix/Win7_32/DaRivaRir"; }

    // Runs the dialog on a script; `during` acts once the program has started,
    // `after` once it has ended (by default the dialog is closed).
    Outcome run(const QByteArray& scriptText, std::function<void(MeshFixDialog&)> during = nullptr,
                std::function<void(MeshFixDialog&)> after = nullptr, bool* flag = nullptr)
    {
        // Removes any output left by an earlier run in the same test, so checks on the output file
        // see only this run.
        QFile::remove(output);
        QFile file(input);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(scriptText);
        file.close();

        MeshFixDialog dialog;
        dialog.setInputPath(input);
        dialog.setOutputPath(output);
        // flag may be null, which is the default for run.
        dialog.setAutoLoadResult(flag);
        Outcome outcome;
        auto* box = dialog.findChild<QDialogButtonBox*>("buttonBox");
        auto* log = dialog.findChild<QTextEdit*>("meshFixOutput");
        QTimer poll;
        bool started = false;
        QElapsedTimer clock;
        clock.start();
        poll.setInterval(10);
        // Before the dialog is visible the tick does nothing. The first tick that sees the program
        // running hands control to `during` and stops polling, so button states are then not
        // recorded. Otherwise polling continues until the program is not running or 10 s have
        // passed, and then it snapshots and runs `after` or rejects.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!dialog.isVisible())
                return;
            if (!started && dialog.programState() == QProcess::Running) {
                started = true;
                if (during) {
                    poll.stop();
                    during(dialog);
                    return;
                }
            }
            if (dialog.programState() != QProcess::NotRunning && clock.elapsed() < 10000)
                return;
            poll.stop();
            outcome.log = log->toPlainText();
            outcome.okEnabled = box->button(QDialogButtonBox::Ok)->isEnabled();
            outcome.cancelEnabled = box->button(QDialogButtonBox::Cancel)->isEnabled();
            if (after)
                after(dialog);
            else
                dialog.done(QDialog::Rejected);
        });
        poll.start();
        // Restarted just before exec so elapsedMs measures only the dialog's run.
        clock.restart();
        outcome.result = dialog.exec();
        outcome.elapsedMs = clock.elapsed();
        // With `during`, the snapshot never happened, so the log is read after exec returns
        // instead.
        if (during)
            outcome.log = log->toPlainText();
        return outcome;
    }

    // Each record line is split at its first blank into key and value, and repeated keys collect
    // their values in order. Lines without a blank, or starting with one, are skipped; "arg a"
    // then "arg b" gives arg → [a, b].
    QMap<QString, QStringList> record() const
    {
        QMap<QString, QStringList> fields;
        for (const QByteArray& line : readAll(input + ".record").split('\n')) {
            const int blank = line.indexOf(' ');
            if (blank > 0)
                fields[QString::fromUtf8(line.left(blank))] << QString::fromUtf8(line.mid(blank + 1));
        }
        return fields;
    }

    TempAppTree tree;
    QTemporaryDir work;
    QString input;
    QString output;
};

// Text the dialog appends after a successful run: two empty lines, then Finish.
const QString finish = "\n\n\nFinish";

} // namespace

TEST_F(MeshFixDialogTest, FormAsDesigned)
{
    MeshFixDialog dialog;
    EXPECT_EQ(dialog.objectName(), QString("MeshFixDialog"));
    EXPECT_EQ(dialog.windowTitle(), QString("Mesh fix"));
    EXPECT_EQ(dialog.size(), QSize(653, 375));
    EXPECT_EQ(dialog.windowModality(), Qt::ApplicationModal);
    auto* box = dialog.findChild<QCheckBox*>("autoLoadFixedFile");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QString("Unload original model, and load fixed model"));
    EXPECT_TRUE(box->isChecked());
    EXPECT_NE(dialog.findChild<QTextEdit*>("meshFixOutput"), nullptr);
}

// A lone CR rewrites the current line, CRLF ends it, and chunk borders never split a line or a
// UTF-8 character. For "10%\r20%\r30%\r\n" only 30% is left. The last two rows show that a CR
// right before CRLF drops the progress text entirely, while a CRLF right after it keeps it as a
// line.
TEST_F(MeshFixDialogTest, OutputLines)
{
    const struct {
        const char* name;
        QList<QByteArray> chunks;
        QString log;
    } rows[] = {
        {"crlf line", {"Loading\r\n"}, "Loading"},
        {"rewritten line", {"10%\r20%\r30%\r\n"}, "30%"},
        {"progress chunks", {"\r10%", "\r55%", "\r100%"}, "100%"},
        {"line then progress", {"Loading\r\n", "\r10%"}, "Loading\n10%"},
        {"lines together", {"a\nb\nc\n"}, "a\nb\nc"},
        {"line in pieces", {"ab", "c\n"}, "abc"},
        {"long line", {QByteArray(3000, 'x') + "\n"}, QString(3000, 'x')},
        {"split character", {"\xe2\x82", "\xac\n"}, QString::fromUtf8("\xe2\x82\xac")},
        {"last line without lf", {"first\nlast"}, "first\nlast"},
        {"empty lines", {"a\n\nb\n"}, "a\n\nb"},
        {"markup stays text", {"<b>bold</b> &amp;\n"}, "<b>bold</b> &amp;"},
        {"progress ended by a lone cr", {"\r50%", "\r\r\n", "done\n"}, "done"},
        {"progress kept by crlf", {"\r50%", "\r\n", "done\n"}, "50%\ndone"},
    };
    for (const auto& row : rows) {
        const Outcome outcome = run(script(row.chunks));
        // Every row uses the default tail, so each log must end with the success suffix.
        EXPECT_EQ(outcome.log, row.log + finish) << row.name;
    }
}

TEST_F(MeshFixDialogTest, LongOutputWithoutLineFeedIsFlushedNotLost)
{
    // Pipes carry at most 64 KiB at a time, so the line feed cannot come in the first two reads.
    const Outcome outcome = run(script({QByteArray(140000, 'y') + "\n"}));
    // The single 140000-byte line shows up as at least two log lines whose joined text equals the
    // original, so long text is written in pieces and none is lost.
    ASSERT_TRUE(outcome.log.endsWith(finish));
    const QStringList lines = outcome.log.chopped(finish.size()).split('\n');
    EXPECT_GE(lines.size(), 2);
    EXPECT_EQ(lines.join(QString()), QString(140000, 'y'));
}

// Success needs exit 0 and a non-empty output file name; "file " with an empty name counts as no
// output. A nonzero exit code is quoted in the log. An abort adds no message at all. OK is enabled
// only on success, and Cancel is enabled exactly when OK is not.
TEST_F(MeshFixDialogTest, FinishStates)
{
    const struct {
        const char* name;
        QByteArray tail;
        QString log;
        bool ok;
    } rows[] = {
        {"exit 0 with output", "file fixed\nexit 0\n", "working" + finish, true},
        {"exit 0 without output", "exit 0\n", "working\n\n\nFailed: the repair program wrote no output file.", false},
        {"exit 0 with empty output", "file \nexit 0\n", "working\n\n\nFailed: the repair program wrote no output file.", false},
        {"exit 3", "file fixed\nexit 3\n", "working\n\n\nFailed: the repair program ended with exit code 3.", false},
        {"abort", "abort\n", "working", false},
    };
    for (const auto& row : rows) {
        const Outcome outcome = run(script({"working\n"}, row.tail));
        EXPECT_EQ(outcome.log, row.log) << row.name;
        EXPECT_EQ(outcome.okEnabled, row.ok) << row.name;
        EXPECT_EQ(outcome.cancelEnabled, !row.ok) << row.name;
    }
}

TEST_F(MeshFixDialogTest, MissingProgramLeavesOnlyCancel)
{
    // With the program gone, nothing starts: the log stays empty and only Cancel is usable.
    ASSERT_TRUE(QFile::remove(program()));
    const Outcome outcome = run(script({"never\n"}));
    EXPECT_EQ(outcome.log, QString());
    EXPECT_FALSE(outcome.okEnabled);
    EXPECT_TRUE(outcome.cancelEnabled);
}

TEST_F(MeshFixDialogTest, TraceArgumentsAndWorkingFolder)
{
    // Static because qInstallMessageHandler takes a plain function, so the lambda cannot capture.
    static QStringList messages;
    messages.clear();
    const auto previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
        messages << text;
    });
    run(script({}));
    // The previous handler is restored before any check, so failures are reported normally.
    qInstallMessageHandler(previous);
    // The trace joins the program, input, -o and output with spaces.
    EXPECT_TRUE(messages.contains("GCode CMD: " + program() + " " + input + " -o " + output)) << messages.join("\n").toStdString();
    const auto fields = record();
    EXPECT_EQ(fields.value("arg"), (QStringList{input, "-o", output}));
    // The working folder is the program's own folder in cleaned form.
    EXPECT_EQ(fields.value("cwd"), QStringList{QDir::cleanPath(tree.path() + "tools/meshfix/Win7_32")});
}

TEST_F(MeshFixDialogTest, OkStoresTheBoxAndCancelLeavesTheFlag)
{
    // The flag starts opposite to the box, so a matching value proves that OK wrote it.
    for (const bool checked : {false, true}) {
        bool flag = !checked;
        const Outcome outcome = run(script({}), nullptr, [checked](MeshFixDialog& dialog) {
            dialog.findChild<QCheckBox*>("autoLoadFixedFile")->setChecked(checked);
            QTest::mouseClick(dialog.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok),
                              Qt::LeftButton);
        }, &flag);
        EXPECT_EQ(outcome.result, QDialog::Accepted);
        EXPECT_EQ(flag, checked);
    }
}

TEST_F(MeshFixDialogTest, CancelEscapeAndCloseEndTheProgram)
{
    const std::function<void(MeshFixDialog&)> ways[] = {
        [](MeshFixDialog& dialog) {
            QTest::mouseClick(dialog.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Cancel),
                              Qt::LeftButton);
        },
        [](MeshFixDialog& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); },
        [](MeshFixDialog& dialog) { dialog.close(); },
    };
    for (const auto& way : ways) {
        bool flag = true;
        QFile::remove(input + ".record");
        QElapsedTimer sinceEnded;
        // The script would sleep 30 s and only then name an output, so a quick return with no
        // output file means the program was ended, not waited for.
        const Outcome outcome = run(script({"started\n"}, "sleep 30000\nfile late\nexit 0\n"), [&](MeshFixDialog& dialog) {
            // Once the program has recorded its pid, so the test can look for it afterwards.
            auto* ready = new QTimer(&dialog);
            QObject::connect(ready, &QTimer::timeout, &dialog, [&, ready] {
                if (record().value("pid").isEmpty())
                    return;
                ready->stop();
                sinceEnded.start();
                way(dialog);
            });
            ready->start(10);
        }, nullptr, &flag);
        EXPECT_EQ(outcome.result, QDialog::Rejected);
        ASSERT_TRUE(sinceEnded.isValid());
        // Well under the script's 30 s sleep, so the dialog did not wait for the program to
        // finish.
        EXPECT_LT(sinceEnded.elapsed(), 5000);
        // Rejecting leaves the auto-load flag as it was.
        EXPECT_TRUE(flag);
        const int pid = record().value("pid").value(0).toInt();
        ASSERT_GT(pid, 0);
        // Signal 0 only checks whether the pid can be signalled, so a nonzero result means the
        // process no longer exists.
        EXPECT_NE(::kill(pid, 0), 0) << "the program still runs";
        EXPECT_FALSE(QFile::exists(output));
    }
}
