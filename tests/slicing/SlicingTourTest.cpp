// A new user's tour of the own-slicer dialogs with the staged programs.
#include "DialogTestSupport.h"
#include "Folders.h"
#include "GCodeGeneratorDialog.h"
#include "GCodePrintTimeEstimater.h"
#include "GenerateGCodeFileDialog.h"
#include "PreviewInfoDialog.h"
#include "PrivateTemp.h"
#include "S3gDump.h"
#include "SlicerProfile.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabWidget>

namespace {

const QString kTwoCubes = QStringLiteral(TOLVEX_SOURCE_DIR "/tests/slicing/fixtures/two_cubes.zarth");

// The handler is registered before the click, because the click opens a modal file dialog that
// blocks. The handler fills the name field and accepts.
void exportTo(PreviewInfoDialog* d, const QString& path)
{
    onNextModal([path](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        saveScreenshot(dialog, "export_file_dialog");
        dialog->findChild<QLineEdit*>("fileNameEdit")->setText(path);
        QMetaObject::invokeMethod(dialog, "accept");
    }, "QFileDialog");
    d->findChild<QPushButton*>("pbtExport")->click();
}

} // namespace

// Uses `DialogFixture` unchanged.
class SlicingTour : public DialogFixture {};

TEST_F(SlicingTour, SettingsProfilesRunPreviewExportAndPreview)
{
    for (const char* part : {"tools/slicer/zazirizaza/Win7_32", "Kestrum"})
        ASSERT_TRUE(tree.copyPart(part));
    useMachine("Vorn Duo");
    const QString record = fakeDir() + "preview.jsonl";
    qputenv("TOLVEX_PREVIEW_RECORD", record.toLocal8Bit());
    QWidget mainWindow;
    mainWindow.resize(800, 600);
    mainWindow.show();

    // 1. Factory values of a two-extruder plate.
    auto* settings = new GCodeGeneratorDialog(2, &mainWindow);
    // Closes delete the dialog, so the guarded pointer turns null once Save closes it.
    settings->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<GCodeGeneratorDialog> watch = settings;
    settings->show();
    EXPECT_EQ(settings->findChild<QComboBox*>("comboBox_LeftMate")->currentText(), "Harlund PLA");
    EXPECT_EQ(settings->findChild<QComboBox*>("comboBox_RightMate")->currentText(), "Harlund PLA");
    EXPECT_TRUE(settings->findChild<QRadioButton*>("radioButton_Standard")->isChecked());
    EXPECT_EQ(settings->findChild<QComboBox*>("comboBox_Raft")->currentText(), "Right Extruder");
    EXPECT_EQ(settings->findChild<QComboBox*>("comboBox_Supp")->currentText(), "Color-Matched");
    settings->findChild<QPushButton*>("pushButton_adva")->click();
    EXPECT_EQ(settings->findChild<QTabWidget*>("advSettings")->count(), 4);
    EXPECT_TRUE(settings->findChild<QTabWidget*>("advSettings")->isVisible());
    QApplication::processEvents();
    saveScreenshot(settings, "tour_settings");

    // 2. A custom profile from "Harlund PLA Standard".
    onNextModal([](QWidget* w) {
        // Index 4 is the "Harlund PLA Standard" template. The padded name must come back trimmed
        // to "My PLA".
        w->findChild<QComboBox*>("comboBox_Template")->setCurrentIndex(4);
        w->findChild<QLineEdit*>("lineEdit_Name")->setText("  My PLA  ");
        saveScreenshot(w, "tour_create_profile");
        w->findChild<QPushButton*>("pushButton_create")->click();
    }, "CreateProfileDialog");
    settings->findChild<QPushButton*>("pushButton_CreProfile")->click();
    EXPECT_EQ(settings->findChild<QComboBox*>("comboBox_Profile")->currentText(), "My PLA");
    EXPECT_TRUE(settings->findChild<QFrame*>("frame_Profile")->isVisible());
    // A new custom profile is a byte-identical copy of its base file.
    EXPECT_EQ(readBytes(customProfilePath("My PLA")),
              readBytes(slicerConfigDirPath() + "vuviduvuri-standard-pla.config"));
    QApplication::processEvents();
    saveScreenshot(settings, "tour_settings_custom");

    // 3. Deleted again, confirmed.
    onNextModal([](QWidget* w) {
        saveScreenshot(w, "tour_delete_question");
        // Only the "Delete Profile" button is clicked; the selection then falls back to
        // "Standard".
        for (QAbstractButton* b : qobject_cast<QMessageBox*>(w)->buttons())
            if (b->text() == "Delete Profile")
                b->click();
    });
    settings->findChild<QPushButton*>("pushButton_delete")->click();
    EXPECT_FALSE(QFileInfo::exists(profilesDirPath() + "My PLA"));
    EXPECT_EQ(settings->findChild<QComboBox*>("comboBox_Profile")->currentText(), "Standard");

    // 4. Save, then slice the plate in "Slicing...".
    settings->findChild<QPushButton*>("pushButton_Save")->click();
    ASSERT_TRUE(waitUntil([&] { return watch.isNull(); }));
    EXPECT_TRUE(openMessageBoxes().isEmpty()) << openMessageTexts().join('\n').toStdString();
    // A separate hidden dialog writes the effective profile that the run dialog slices with.
    GCodeGeneratorDialog hidden(2, &mainWindow);
    ASSERT_TRUE(hidden.saveProfile());

    QPointer<GenerateGCodeFileDialog> run = new GenerateGCodeFileDialog(kTwoCubes, &mainWindow);
    run->setProfilePath(privateTempFilePath(kEffectiveProfileName));
    run->setStartGCode(hidden.startSequence());
    run->setEndGCode(hidden.endSequence());
    run->setDefaultName("two_cubes");
    run->setMachineConnected(false);
    // The raw output path is taken now, because the run dialog deletes itself when done.
    const QString raw = run->slicerOutputPath();
    auto* bar = run->findChild<QProgressBar*>("gcodeProcess");
    QSignalSpy values(bar, &QProgressBar::valueChanged);
    bool shot = false;
    run->show();
    // One screenshot is taken while the bar shows progress, then the test waits up to 120 s for
    // the dialog to delete itself.
    ASSERT_TRUE(waitUntil([&] {
        if (run && !shot && run->isVisible() && bar->value() > 1) {
            saveScreenshot(run, "tour_slicing");
            shot = true;
        }
        return run.isNull();
    }, 120000));
    ASSERT_FALSE(values.isEmpty());
    EXPECT_EQ(values.last().at(0).toInt(), 100);
    EXPECT_TRUE(openMessageBoxes().isEmpty()) << openMessageTexts().join('\n').toStdString();

    // 5. The preview's figures.
    PreviewInfoDialog* preview = mainWindow.findChild<PreviewInfoDialog*>();
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->isVisible());
    // The expected time is recomputed from the same raw G-code and formatted with one decimal.
    GCodePrintTimeEstimater estimate(raw);
    estimate.estimate3D();
    const QString filament = preview->findChild<QLabel*>("label_Fila")->text();
    EXPECT_TRUE(filament.startsWith("Filament: <B>Left ")) << filament.toStdString();
    EXPECT_TRUE(filament.contains("g</B>;  <B>Right ")) << filament.toStdString();
    EXPECT_EQ(preview->findChild<QLabel*>("label_time")->text(),
              QString("Print Time: <B>About %1min</B>").arg(estimate.printTime(), 0, 'f', 1));
    QApplication::processEvents();
    saveScreenshot(preview, "tour_preview");

    // 6. Export as X3G and as G-code.
    const QString home = QDir::homePath() + "/";
    exportTo(preview, home + "plate.x3g");
    const S3gDump dump = dumpX3g(home + "plate.x3g");
    EXPECT_TRUE(dump.errors.isEmpty()) << dump.errors.toStdString();
    EXPECT_TRUE(dump.valid());
    bool named = false;
    for (const QString& c : dump.commands)
        named = named || (c.startsWith("(153)") && c.contains("plate"));
    EXPECT_TRUE(named);
    exportTo(preview, home + "plate.gcode");
    const QByteArray gcode = readBytes(home + "plate.gcode");
    // The export must begin with the start sequence joined by newlines, plus a final newline.
    EXPECT_TRUE(gcode.startsWith(hidden.startSequence().join('\n').toLocal8Bit() + '\n'));
    EXPECT_TRUE(gcode.contains("; Vorn Industries"));
    EXPECT_TRUE(openMessageBoxes().isEmpty()) << openMessageTexts().join('\n').toStdString();

    // 7. Print PreView starts Kestrum once on the raw G-code.
    preview->findChild<QPushButton*>("pbtPreview")->click();
    // One click gives exactly one start record, on the absolute raw path.
    ASSERT_TRUE(waitUntil([&] { return !readBytes(record).isEmpty(); }));
    const QList<QByteArray> lines = readBytes(record).trimmed().split('\n');
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(QJsonDocument::fromJson(lines[0]).object()["args"].toArray(),
              QJsonArray({QFileInfo(raw).absoluteFilePath()}));
    QPointer<PreviewInfoDialog> gone = preview;
    preview->close();
    ASSERT_TRUE(waitUntil([&] { return gone.isNull(); }));
    // The variable is unset so that later tests do not record previews into this file.
    qunsetenv("TOLVEX_PREVIEW_RECORD");
}
