// A new user's way through the Slic3r settings and slicing dialogs, with the real
// slic3r and gpx, on a copy of the application folder. Keeps screenshots.
#include "FileBytes.h"
#include "GenerateGCodeFileDialogWithSlice3r.h"
#include "MachineConfigRegistry.h"
#include "S3gDump.h"
#include "Slic3rSettings.h"
#include "Slice3rConfig.h"
#include "Slice3rGCodeConvert.h"
#include "WorkspaceTestSupport.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTest>
#include <QTextEdit>
#include <cmath>

namespace {

// Minutes of the XY moves at their modal feed rate, written apart from the estimater.
double modalMinutes(const QByteArray& gcode)
{
    // Starts at the origin. The feed starts at 1 so a move before any F word does not divide by
    // zero. For example, "G1 X3 Y4 F600" from the origin adds 5/600 min. An F word applies to the
    // move on its own line, because it is read before the distance is added.
    double x = 0, y = 0, feed = 1, minutes = 0;
    for (QByteArray line : gcode.split('\n')) {
        const int comment = line.indexOf(';');
        if (comment >= 0)
            line.truncate(comment);
        // simplified() collapses runs of spaces, so the first word is the command. Z, E and other
        // words are ignored.
        const QList<QByteArray> words = line.simplified().split(' ');
        if (words.isEmpty() || (words[0] != "G1" && words[0] != "G0"))
            continue;
        double nx = x, ny = y;
        for (const QByteArray& w : words.mid(1)) {
            if (w.startsWith('X'))
                nx = w.mid(1).toDouble();
            else if (w.startsWith('Y'))
                ny = w.mid(1).toDouble();
            else if (w.startsWith('F'))
                feed = w.mid(1).toDouble();
        }
        minutes += std::hypot(nx - x, ny - y) / feed;
        x = nx;
        y = ny;
    }
    return minutes;
}

// The fake writes each argument it receives on its own line in the home folder, so the test can
// see what the preview button passed.
const QByteArray kFakeKestrum = "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > \"$HOME/kestrum.args\"\n";

} // namespace

TEST_F(SceneTest, Slic3rTour)
{
    for (const char* part : {"machine", "examples", "tools/gpx", "tools/slicer/slic3r"})
        ASSERT_TRUE(tree.copyPart(part)) << part;
    ASSERT_TRUE(tree.writeFile("Kestrum", kFakeKestrum));
    // Read and execute for the owner only; the script needs no write permission.
    QFile::setPermissions(tree.path() + "Kestrum", QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    Slice3rConfigRegistry::replaceInstanceForTesting();
    MachineConfigRegistry::instance()->setCurrentType("Vorn Solo");
    const QString shots = QStringLiteral(TOLVEX_BINARY_DIR) + "/test-output/slic3r/";
    QDir().mkpath(shots);

    Slice3rConfig* config = Slice3rConfigRegistry::instance()->current();
    ASSERT_NE(config, nullptr);
    {
        Slic3rSettings dialog;
        dialog.show();
        QWidget* frame = dialog.findChild<QWidget*>("advSettingFrame");
        EXPECT_FALSE(frame->isVisible());
        // The spin boxes show units in their text, so the checks include them.
        EXPECT_EQ(dialog.findChild<QDoubleSpinBox*>("DSBLayerHeight")->text(), QStringLiteral("0.20 mm"));
        EXPECT_EQ(dialog.findChild<QSpinBox*>("DSBTemperature")->text(), QString::fromUtf8("210 \u2103"));
        auto* density = dialog.findChild<QComboBox*>("comboxInfillDensity");
        EXPECT_EQ(density->currentText(), QStringLiteral("20%"));
        dialog.grab().save(shots + "settings-basic.png");
        dialog.findChild<QPushButton*>("BtnAdvanceSetting")->click();
        EXPECT_TRUE(frame->isVisible());
        // The visible "3d honeycomb" is saved as the ini value "3dhoneycomb", as the diff below
        // shows.
        dialog.findChild<QComboBox*>("comboxFillPattern")->setCurrentText("3d honeycomb");
        // Selecting everything first makes the typed "35" replace "20" rather than add to it.
        density->lineEdit()->selectAll();
        QTest::keyClicks(density->lineEdit(), "35");
        QCoreApplication::processEvents();
        dialog.grab().save(shots + "settings-advanced.png");
        dialog.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok)->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    const QList<QByteArray> defaults = readBytes(config->defaultIniPath()).split('\n');
    const QList<QByteArray> user = readBytes(config->userIniPath()).split('\n');
    // Accepting the dialog rewrites the user ini with the defaults' line layout, so the two files
    // can be compared line by line. Only the two edited settings may differ.
    ASSERT_EQ(defaults.size(), user.size());
    QStringList differing;
    for (int i = 0; i < user.size(); ++i)
        if (user[i] != defaults[i])
            differing << QString::fromUtf8(user[i]);
    EXPECT_EQ(differing, (QStringList{"fill_density = 35%", "fill_pattern = 3dhoneycomb"}));

    ASSERT_TRUE(scene->loadModel(tree.path() + "examples/cube.stl"));
    GenerateGCodeFileDialogWithSlice3r dialog(nullptr, scene.get(), false);
    dialog.show();
    QElapsedTimer timer;
    timer.start();
    // Showing the dialog starts a run by itself. The loop waits, up to a minute, until that run
    // exists and has ended.
    while (!(dialog.run() && dialog.run()->hasEnded()) && timer.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(dialog.run() && dialog.run()->succeeded());
    QCoreApplication::processEvents();
    dialog.grab().save(shots + "slicing.png");

    const QString text = dialog.findChild<QTextEdit*>("SliceOutput")->toPlainText();
    EXPECT_TRUE(text.contains("=> ")) << text.toStdString();
    const QRegularExpressionMatch m = QRegularExpression("Print time: ([0-9.e+]+) min").match(text);
    ASSERT_TRUE(m.hasMatch()) << text.toStdString();
    const QByteArray gcode = readBytes(dialog.gcodeFile());
    const double expected = modalMinutes(gcode);
    EXPECT_GT(expected, 0);
    // The reported print time must be within 0.5% of the XY-only estimate; an expected 12 min, for
    // example, allows 11.94 to 12.06.
    EXPECT_NEAR(m.captured(1).toDouble(), expected, expected * 0.005);
    EXPECT_TRUE(gcode.contains("\n; fill_pattern = 3dhoneycomb\n"));

    const QString target = QDir::homePath() + "/cube.X3G";
    ASSERT_TRUE(dialog.exportTo(target));
    const S3gDump dump = dumpX3g(target);
    EXPECT_TRUE(dump.valid()) << dump.errors.toStdString();

    dialog.findChild<QPushButton*>("preview")->click();
    timer.restart();
    // A final newline means the fake has finished writing its arguments.
    while (!readBytes(QDir::homePath() + "/kestrum.args").endsWith('\n') && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // The preview program must receive the G-code path as its only argument.
    EXPECT_EQ(readBytes(QDir::homePath() + "/kestrum.args"), dialog.gcodeFile().toUtf8() + "\n");
}
