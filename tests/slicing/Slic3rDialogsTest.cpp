// The Slic3r settings dialog and the Slic3r slicing dialog, offscreen, with fake
// slic3r, gpx and preview programs.
#include "GenerateGCodeFileDialogWithSlice3r.h"
#include "MachineConfigRegistry.h"
#include "Slic3rSettings.h"
#include "Slice3rConfig.h"
#include "Slice3rGCodeConvert.h"
#include "TempAppTree.h"
#include "VornMachine.h"
#include "WorkspaceTestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <functional>
#include <signal.h>

namespace {

// Returns the file's bytes, or the marker "<missing>" when it cannot be opened, so a missing file
// compares unequal to any real content such as "x3g bytes" instead of matching an empty array.
QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Closes every message box that opens and remembers its text.
class BoxCloser {
public:
    // Every 20 ms the timer scans the top-level widgets, records the text of each visible
    // QMessageBox and rejects it. Modal boxes run their own event loop, so the timer still fires
    // and the test does not block waiting for a click.
    BoxCloser()
    {
        QObject::connect(&timer, &QTimer::timeout, [this] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                    texts << box->text();
                    box->reject();
                }
            }
        });
        timer.start(20);
    }
    // Texts are appended in the order the boxes were closed and kept until a test clears them.
    QStringList texts;

private:
    // Owned by value, so polling stops when the closer goes out of scope.
    QTimer timer;
};

// A user ini with values the dialog cannot show exactly.
const QByteArray defaultIni =
    "# test defaults\n"
    "layer_height = 0.2\nfill_density = 20%\ntemperature = 210\nsupport_material = 0\ninfill_speed = 60\n"
    "cooling = 1\nfirst_layer_height = 0.3\nfirst_layer_speed = 30\nfirst_layer_temperature = 215\n"
    "first_layer_extrusion_width = 200%\nperimeter_speed = 50\ntravel_speed = 130\nsupport_material_speed = 60\n"
    "bridge_speed = 60\nraft_layers = 0\nfill_pattern = stars\nskirts = 1\nbrim_width = 0\n"
    "support_material_threshold = 60%\nsupport_material_spacing = 2.5\nsupport_material_pattern = pillars\n"
    "support_material_contact_distance = 0.2\nfilament_diameter = 3\nextrusion_multiplier = 1\n"
    "disable_fan_first_layers = 3\ninfill_overlap = 55%\nextrusion_width = 0\ninfill_extrusion_width = 0\n"
    "perimeter_extrusion_width = 0\nsupport_material_extrusion_width = 0\nnozzle_diameter = 0.5\nz_offset = 0\n"
    "retract_length = 2\nretract_speed = 40\nretract_restart_extra = 0\nretract_lift = 0\n"
    "xy_size_compensation = 0\nseam_position = aligned\n"
    "start_gcode = G28 ; home\\nG1 Z5\n";

QByteArray userIni()
{
    QByteArray u = defaultIni;
    u.replace("layer_height = 0.2", "layer_height = 0.127");
    u.replace("first_layer_extrusion_width = 200%", "first_layer_extrusion_width = 0.5");
    u.replace("cooling = 1", "cooling = 2");
    u.replace("support_material_threshold = 60%", "support_material_threshold = 45");
    u.replace("support_material_contact_distance = 0.2", "support_material_contact_distance = 0.1");
    return u;
}

// Each test gets fresh registry singletons and a temporary application tree. That tree holds a
// default ini and a user ini that differ only in the values userIni swaps.
class Slic3rDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Replacing both registries first keeps one test's machine type and loaded settings from
        // leaking into the next.
        MachineConfigRegistry::replaceInstanceForTesting();
        Slice3rConfigRegistry::replaceInstanceForTesting();
        ASSERT_TRUE(tree.copyPart("machine"));
        ASSERT_TRUE(tree.writeFile(configDir + "Vorn Solo_Default.ini", defaultIni));
        ASSERT_TRUE(tree.writeFile(configDir + "Vorn Solo.ini", userIni()));
        // The settings dialog reads the files of the current type, so this must name the folder
        // written above.
        MachineConfigRegistry::instance()->setCurrentType("Vorn Solo");
    }
    QString userPath() const { return tree.path() + configDir + "Vorn Solo.ini"; }
    QString defaultPath() const { return tree.path() + configDir + "Vorn Solo_Default.ini"; }
    // Lists each line of the current user file that appears nowhere in before, in file order. For
    // example, after saving density 35 only "fill_density = 35%" is listed. Lines that were
    // removed, moved, or changed to text found elsewhere in before do not show, and the trailing
    // empty piece after the last newline is in both lists.
    QStringList changedLines(const QByteArray& before) const
    {
        const QList<QByteArray> a = before.split('\n');
        const QList<QByteArray> b = readBytes(userPath()).split('\n');
        QStringList changed;
        for (const QByteArray& line : b)
            if (!a.contains(line))
                changed << QString::fromUtf8(line);
        return changed;
    }
    // Looks a child up by object name. findChild returns nullptr when nothing matches, and the
    // callers dereference the result directly.
    template <class T> T* field(Slic3rSettings& d, const char* name) { return d.findChild<T*>(name); }
    void ok(Slic3rSettings& d) { field<QDialogButtonBox>(d, "buttonBox")->button(QDialogButtonBox::Ok)->click(); }

    // Joined onto tree.path() with no separator, so the tree path must end with one.
    const QString configDir = "tools/slicer/slic3r/Configs/Vorn Solo/";
    TempAppTree tree;
};

} // namespace

// Checks every form field's class, suffix, range, spin buttons and grid cell, then the focus chain
// and how the advanced frame toggles.
TEST_F(Slic3rDialogs, SettingsFormHasTheFieldsAtTheirPlaces)
{
    Slic3rSettings dialog;
    // min and max are only checked for spin boxes; combo boxes and checkboxes carry zeros.
    struct Row {
        const char* widget;
        const char* cls;
        const char* suffix;
        double min, max;
        bool buttons;
        int row, column;
    };
    // The table order is also the expected tab order. Cells repeat because each tab has its own
    // grid, e.g. DSBLayerHeight and DSBFisrtLayerTemperature are both at row 1, column 1, in
    // different grids.
    const Row rows[] = {
        {"DSBLayerHeight", "QDoubleSpinBox", " mm", 0, 999.99, false, 1, 1},
        {"comboxInfillDensity", "QComboBox", "", 0, 0, false, 1, 3},
        {"DSBTemperature", "QSpinBox", " \u2103", 0, 999, false, 2, 1},
        {"checkBoxSupport", "QCheckBox", "", 0, 0, false, 2, 3},
        {"DSBSpeed", "QSpinBox", " mm/s", 0, 999, false, 3, 1},
        {"checkBoxCooling", "QCheckBox", "", 0, 0, false, 3, 3},
        {"DSBFirstLayerHeight", "QDoubleSpinBox", " mm", 0, 999.99, false, 0, 1},
        {"DSBFirstLayerSpeed", "QSpinBox", " mm/s", 0, 999, false, 0, 3},
        {"DSBFisrtLayerTemperature", "QSpinBox", " \u2103", 0, 999, false, 1, 1},
        {"DSBFirstLayerWidth", "QSpinBox", " %", 0, 999, false, 1, 3},
        {"DSBPerimetersSpeed", "QSpinBox", " mm/s", 0, 999, false, 2, 1},
        {"DSBTravelSpeed", "QSpinBox", " mm/s", 0, 999, false, 2, 3},
        {"DSBSupportSpeed", "QSpinBox", " mm/s", 0, 999, false, 3, 1},
        {"DSBBridgesSpeed", "QSpinBox", " mm/s", 0, 999, false, 3, 3},
        {"SBRaftLayers", "QSpinBox", "", 0, 99, true, 4, 1},
        {"comboxFillPattern", "QComboBox", "", 0, 0, false, 4, 3},
        {"SBSkirtLoops", "QSpinBox", "", 0, 99, true, 5, 1},
        {"DSBBrimWidth", "QDoubleSpinBox", " mm", 0, 999.99, false, 5, 3},
        {"DSBOverhangThreshold", "QSpinBox", " \u00b0", 0, 80, false, 6, 1},
        {"DSBPatternSpacing", "QDoubleSpinBox", " mm", 0, 999.99, false, 6, 3},
        {"comboxSupportPattern", "QComboBox", "", 0, 0, false, 7, 1},
        {"comboxContactZDistance", "QComboBox", "", 0, 0, false, 7, 3},
        {"DSBFilamentDiameter", "QDoubleSpinBox", " mm", 0, 999.99, false, 0, 1},
        {"DSBExtrusionMultiplier", "QDoubleSpinBox", "", 0, 1000, false, 0, 3},
        {"DSBDisableFanForFirst", "QSpinBox", " layers", 0, 999, false, 2, 1},
        {"DSBOverLap", "QSpinBox", " %", 0, 999, false, 2, 3},
        {"DSBExtrusionWidth", "QDoubleSpinBox", " mm", 0, 999.99, false, 3, 1},
        {"DSBInfillExtrusionWidth", "QDoubleSpinBox", " mm", 0, 999.99, false, 3, 3},
        {"DSBPerimetersExtrusionWidth", "QDoubleSpinBox", " mm", 0, 999.99, false, 4, 1},
        {"DSBSupportExtrusionWidth", "QDoubleSpinBox", " mm", 0, 999.99, false, 4, 3},
        {"DSBNozzleDiameter", "QDoubleSpinBox", " mm", 0, 999.99, false, 5, 1},
        {"DSBZOffset", "QDoubleSpinBox", " mm", -1000, 999.99, false, 5, 3},
        {"DSBRetractlength", "QDoubleSpinBox", " mm", 0, 999.99, false, 6, 1},
        {"DSBRestractSpeed", "QSpinBox", " mm/s", 0, 999, false, 6, 3},
        {"DSBRestartExtraLength", "QDoubleSpinBox", " mm", -1000, 999.99, false, 8, 1},
        {"DSBLiftZ", "QDoubleSpinBox", " mm", 0, 999.99, false, 8, 3},
        {"DSBXYSizeCompensation", "QDoubleSpinBox", " mm", -1000, 999.99, false, 9, 1},
        {"comboxSeamPostion", "QComboBox", "", 0, 0, false, 9, 3},
    };
    // 38 keys, one per row of the table.
    ASSERT_EQ(Slic3rSettings::fieldKeys().size(), 38);
    QStringList order;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.widget);
        QWidget* w = dialog.findChild<QWidget*>(r.widget);
        ASSERT_NE(w, nullptr);
        EXPECT_STREQ(w->metaObject()->className(), r.cls);
        // Combo boxes and checkboxes fail this cast and skip the range checks. Only SBRaftLayers
        // and SBSkirtLoops expect visible up/down buttons.
        if (auto* spin = qobject_cast<QAbstractSpinBox*>(w)) {
            EXPECT_EQ(spin->buttonSymbols() != QAbstractSpinBox::NoButtons, r.buttons);
            if (auto* i = qobject_cast<QSpinBox*>(w)) {
                EXPECT_EQ(i->suffix(), QString::fromUtf8(r.suffix));
                EXPECT_EQ(i->minimum(), r.min);
                EXPECT_EQ(i->maximum(), r.max);
            } else if (auto* d = qobject_cast<QDoubleSpinBox*>(w)) {
                EXPECT_EQ(d->suffix(), QString::fromUtf8(r.suffix));
                EXPECT_DOUBLE_EQ(d->minimum(), r.min);
                EXPECT_DOUBLE_EQ(d->maximum(), r.max);
                // Two decimals is why 0.127 appears as 0.13 in the next test.
                EXPECT_EQ(d->decimals(), 2);
            }
        }
        // QLayout::indexOf only finds direct items, so the match is the grid that places w itself
        // rather than an outer layout.
        QGridLayout* grid = nullptr;
        for (QGridLayout* g : dialog.findChildren<QGridLayout*>())
            if (g->indexOf(w) >= 0)
                grid = g;
        ASSERT_NE(grid, nullptr);
        int row = -1, column = -1, rs = 0, cs = 0;
        grid->getItemPosition(grid->indexOf(w), &row, &column, &rs, &cs);
        EXPECT_EQ(row, r.row);
        EXPECT_EQ(column, r.column);
        order << r.widget;
    }
    // The cooling checkbox carries no text of its own. "&&" in a tab title shows one literal
    // ampersand instead of marking a shortcut key.
    EXPECT_TRUE(field<QCheckBox>(dialog, "checkBoxCooling")->text().isEmpty());
    EXPECT_EQ(field<QTabWidget>(dialog, "tabWidget")->tabText(1), QStringLiteral("Filament&&Printer"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Slic3r Setting"));

    // Tab order: basic fields, the button, the tabs' fields, Reset.
    order.insert(6, "BtnAdvanceSetting");
    order << "btnReset";
    QStringList chain;
    // Walks the focus chain from the first field and notes each expected name the first time it is
    // met; other widgets in between are ignored. The 500-step cap ends the loop if some widget
    // never appears on the chain.
    QWidget* w = dialog.findChild<QWidget*>("DSBLayerHeight");
    for (int i = 0; i < 500 && chain.size() < order.size(); ++i, w = w->nextInFocusChain())
        if (order.contains(w->objectName()) && !chain.contains(w->objectName()))
            chain << w->objectName();
    EXPECT_EQ(chain, order);

    // Opens with the basic grid only; the button toggles the tabs.
    dialog.show();
    EXPECT_FALSE(field<QWidget>(dialog, "advSettingFrame")->isVisible());
    const int small = dialog.height();
    field<QPushButton>(dialog, "BtnAdvanceSetting")->click();
    EXPECT_TRUE(field<QWidget>(dialog, "advSettingFrame")->isVisible());
    EXPECT_GT(dialog.height(), small);
    field<QPushButton>(dialog, "BtnAdvanceSetting")->click();
    EXPECT_FALSE(field<QWidget>(dialog, "advSettingFrame")->isVisible());
    EXPECT_EQ(field<QPushButton>(dialog, "BtnAdvanceSetting")->text(), QStringLiteral("Advanced Setting >>"));
}

// Snapshots the user ini so each block can diff against the original file, even though earlier
// blocks have already saved changes.
TEST_F(Slic3rDialogs, OkWritesOnlyWhatTheUserChanged)
{
    const QByteArray before = readBytes(userPath());
    {
        // Values the fields cannot show exactly survive an OK without edits.
        Slic3rSettings dialog;
        // The file says 0.127, 0.5 and cooling 2, but the fields show 0.13, 0 and unchecked. With
        // cooling off, the fan field is disabled. Despite these display losses, the untouched OK
        // below must leave the file byte-identical.
        EXPECT_DOUBLE_EQ(field<QDoubleSpinBox>(dialog, "DSBLayerHeight")->value(), 0.13);
        EXPECT_EQ(field<QSpinBox>(dialog, "DSBFirstLayerWidth")->value(), 0);
        EXPECT_FALSE(field<QCheckBox>(dialog, "checkBoxCooling")->isChecked());
        EXPECT_FALSE(field<QWidget>(dialog, "DSBDisableFanForFirst")->isEnabled());
        // "stars" is not listed: the form's first item shows, the file keeps "stars".
        EXPECT_EQ(field<QComboBox>(dialog, "comboxFillPattern")->currentText(), QStringLiteral("rectilinear"));
        // The file holds 0.1, yet index 1 is selected; index 1 is the item that later writes 0.2.
        EXPECT_EQ(field<QComboBox>(dialog, "comboxContactZDistance")->currentIndex(), 1);
        // The frame is opened so advanced keys are eligible for writing, proving that only edited
        // fields are written.
        field<QPushButton>(dialog, "BtnAdvanceSetting")->click();
        ok(dialog);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(readBytes(userPath()), before);
    }
    {
        // With the frame hidden only basic keys are written, even for advanced edits.
        Slic3rSettings dialog;
        // "35" without a percent sign is saved as "35%". The width edit is dropped because the
        // frame stays hidden.
        field<QComboBox>(dialog, "comboxInfillDensity")->setEditText("35");
        field<QSpinBox>(dialog, "DSBFirstLayerWidth")->setValue(120);
        ok(dialog);
        EXPECT_EQ(changedLines(before), QStringList{"fill_density = 35%"});
    }
    {
        // A changed width writes "120%"; the list item writes its Slic3r value.
        Slic3rSettings dialog;
        field<QPushButton>(dialog, "BtnAdvanceSetting")->click();
        field<QSpinBox>(dialog, "DSBFirstLayerWidth")->setValue(120);
        field<QComboBox>(dialog, "comboxSupportPattern")->setCurrentText("rectilinear grid");
        field<QComboBox>(dialog, "comboxContactZDistance")->setCurrentIndex(0);
        field<QComboBox>(dialog, "comboxFillPattern")->setCurrentText("line");
        ok(dialog);
        EXPECT_EQ(changedLines(before),
                  (QStringList{"fill_density = 35%", "first_layer_extrusion_width = 120%", "fill_pattern = alignedrectilinear",
                               "support_material_pattern = rectilinear-grid", "support_material_contact_distance = 0"}));
    }
    {
        // Both value forms select their item; contact 0.2 written as 0.2.
        for (const char* form : {"3dhoneycomb", "3d honeycomb"}) {
            // Sets the registry's value directly and opens a new dialog, so only the value-to-item
            // lookup is exercised; the spaced and unspaced forms must pick the same item.
            Slice3rConfigRegistry::instance()->current()->setUserValue("fill_pattern", form);
            Slic3rSettings probe;
            EXPECT_EQ(field<QComboBox>(probe, "comboxFillPattern")->currentText(), QStringLiteral("3d honeycomb")) << form;
        }
        // Returns fill_pattern to what the previous block saved. The dialog then shows "line", and
        // the support pattern read back from that save shows as "rectilinear grid".
        Slice3rConfigRegistry::instance()->current()->setUserValue("fill_pattern", "alignedrectilinear");
        Slic3rSettings dialog;
        EXPECT_EQ(field<QComboBox>(dialog, "comboxSupportPattern")->currentText(), QStringLiteral("rectilinear grid"));
        EXPECT_EQ(field<QComboBox>(dialog, "comboxFillPattern")->currentText(), QStringLiteral("line"));
        field<QPushButton>(dialog, "BtnAdvanceSetting")->click();
        field<QComboBox>(dialog, "comboxContactZDistance")->setCurrentIndex(1);
        ok(dialog);
        // The original file held 0.1, so an edit to index 1 appears as a changed line written as
        // 0.2.
        EXPECT_TRUE(changedLines(before).contains("support_material_contact_distance = 0.2"));
    }
}

// Reset loads the default file's values into the fields. Cancelling must leave both files
// untouched, while Reset plus OK must make the user file a byte copy of the defaults, including
// the comment line and the escaped start_gcode text.
TEST_F(Slic3rDialogs, ResetRestoresTheDefaultsRawText)
{
    const QByteArray user = readBytes(userPath());
    const QByteArray defaults = readBytes(defaultPath());
    {
        Slic3rSettings dialog;
        field<QPushButton>(dialog, "btnReset")->click();
        // The defaults have layer_height 0.2 and cooling 1, so the fan field becomes enabled.
        EXPECT_DOUBLE_EQ(field<QDoubleSpinBox>(dialog, "DSBLayerHeight")->value(), 0.2);
        EXPECT_TRUE(field<QWidget>(dialog, "DSBDisableFanForFirst")->isEnabled());
        dialog.reject();
        EXPECT_EQ(readBytes(userPath()), user);
        EXPECT_EQ(readBytes(defaultPath()), defaults);
    }
    {
        Slic3rSettings dialog;
        field<QPushButton>(dialog, "BtnAdvanceSetting")->click();
        field<QPushButton>(dialog, "btnReset")->click();
        ok(dialog);
        EXPECT_EQ(readBytes(userPath()), defaults);
    }
}

TEST_F(Slic3rDialogs, SettingsRefuseBadInputAndReportProblems)
{
    // Created first so any warning box raised by a rejected OK is closed instead of blocking the
    // test.
    BoxCloser closer;
    const QByteArray before = readBytes(userPath());
    {
        Slic3rSettings dialog;
        auto* support = field<QCheckBox>(dialog, "checkBoxSupport");
        // The user file has support_material = 0, so support options start disabled and one click
        // enables both.
        EXPECT_FALSE(field<QWidget>(dialog, "DSBOverhangThreshold")->isEnabled());
        support->click();
        EXPECT_TRUE(field<QWidget>(dialog, "DSBOverhangThreshold")->isEnabled());
        EXPECT_TRUE(field<QWidget>(dialog, "comboxSupportPattern")->isEnabled());
        // Cooling goes from the unreadable 2 (unchecked) to checked, which is saved as cooling =
        // 1.
        field<QCheckBox>(dialog, "checkBoxCooling")->click();
        EXPECT_TRUE(field<QWidget>(dialog, "DSBDisableFanForFirst")->isEnabled());

        auto* density = field<QComboBox>(dialog, "comboxInfillDensity");
        QLineEdit* edit = density->lineEdit();
        edit->clear();
        // The validator rejects letters, so the edit stays empty.
        QTest::keyClicks(edit, "abc");
        EXPECT_EQ(edit->text(), QString());
        // 150% is out of range: OK neither accepts nor writes, and the dialog stays usable for the
        // next attempt.
        density->setEditText("150%");
        ok(dialog);
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(readBytes(userPath()), before);
        // A space before "%" is accepted and saved without it as "12.5%". Support and cooling are
        // basic fields, so they are saved with the frame hidden.
        density->setEditText("12.5 %");
        ok(dialog);
        EXPECT_EQ(changedLines(before), (QStringList{"fill_density = 12.5%", "support_material = 1", "cooling = 1"}));
    }
    {
        // A failed save warns and keeps the dialog open.
        const QByteArray good = readBytes(userPath());
        Slic3rSettings dialog;
        // The dialog has already loaded its values. Putting a directory where the user file was
        // makes the save fail.
        QFile::remove(userPath());
        ASSERT_TRUE(QDir().mkpath(userPath()));
        field<QComboBox>(dialog, "comboxInfillDensity")->setEditText("40%");
        closer.texts.clear();
        ok(dialog);
        EXPECT_TRUE(dialog.lastWarning().startsWith("The Slic3r settings could not be saved to " + userPath()));
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        // Removes the directory so nothing of it remains in the tree.
        QDir(userPath()).removeRecursively();
    }
    {
        // No machine type: a warning, OK and Reset disabled.
        MachineConfigRegistry::instance()->setCurrentType("none");
        Slic3rSettings dialog;
        EXPECT_EQ(dialog.lastWarning(), QStringLiteral("No machine type is selected."));
        EXPECT_FALSE(field<QDialogButtonBox>(dialog, "buttonBox")->button(QDialogButtonBox::Ok)->isEnabled());
        EXPECT_FALSE(field<QPushButton>(dialog, "btnReset")->isEnabled());
    }
    {
        // A type with neither file.
        MachineConfigRegistry::instance()->setCurrentType("Vorn Mini");
        Slic3rSettings dialog;
        EXPECT_TRUE(dialog.lastWarning().startsWith("No Slic3r settings for Vorn Mini: ")) << dialog.lastWarning().toStdString();
        EXPECT_FALSE(field<QDialogButtonBox>(dialog, "buttonBox")->button(QDialogButtonBox::Ok)->isEnabled());
    }
}

namespace {

// Records its folder and arguments, then acts by FAKE_SLIC3R_MODE.
const QByteArray kFakeSlic3r = R"(#!/bin/sh
{ pwd; for a in "$@"; do echo "$a"; done; } > "$FAKE_LOG/slic3r.args"
out=""; prev=""
for a in "$@"; do [ "$prev" = "--output" ] && out="$a"; prev="$a"; done
case "$FAKE_SLIC3R_MODE" in
  exit2) echo "Cannot find specified configuration file" >&2; exit 2 ;;
  sleep) echo $$ > "$FAKE_LOG/slic3r.pid"; exec sleep 30 ;;
  *) i=0; while [ $i -lt 25 ]; do echo "=> line $i"; i=$((i+1)); done
     printf 'G21\nG90\nM82\nG1 Z0.3 F1800\nG1 X10 Y0 E1 F1200\nG1 X10 Y10 E2\n' > "$out"; echo "Done." ;;
esac
)";

// Takes its last argument as the output path. In fail mode it exits 1 before writing, so an
// existing target keeps its old bytes.
const QByteArray kFakeGpx = R"(#!/bin/sh
for last in "$@"; do :; done
[ "$FAKE_GPX_MODE" = fail ] && { echo "fake gpx failure" >&2; exit 1; }
printf 'x3g bytes' > "$last"
)";

// Records each argument on its own line, then sleeps so the preview is still running when the
// dialog closes.
const QByteArray kFakeKestrum = R"(#!/bin/sh
for a in "$@"; do echo "$a"; done > "$FAKE_LOG/kestrum.args"
exec sleep 30
)";

// Builds on the scene fixture and installs fake executables where the slicing dialog launches the
// slicer, the x3g converter and the preview program. The environment variables set here are
// inherited by those child processes and select each fake's behaviour.
class Slic3rSlicingDialog : public SceneTest {
protected:
    void SetUp() override
    {
        // The base setup runs first, since the scene must exist before anything is loaded into it.
        SceneTest::SetUp();
        Slice3rConfigRegistry::replaceInstanceForTesting();
        ASSERT_TRUE(log.isValid());
        ASSERT_TRUE(tree.copyPart("machine"));
        ASSERT_TRUE(tree.copyPart("tools/gpx/ConfigsTemplate"));
        ASSERT_TRUE(tree.copyPart("tools/slicer/slic3r/Configs/Vorn Solo"));
        install("tools/slicer/slic3r/Windows/Slic3r/slic3r-console", kFakeSlic3r);
        install("tools/gpx/Win_32/gpx", kFakeGpx);
        install("Kestrum", kFakeKestrum);
        MachineConfigRegistry::instance()->setCurrentType("Vorn Solo");
        // The fakes write their argument and pid files into this temporary directory, where the
        // tests read them back.
        qputenv("FAKE_LOG", QFile::encodeName(log.path()));
        qputenv("FAKE_SLIC3R_MODE", "ok");
        qputenv("FAKE_GPX_MODE", "ok");
    }
    // The file is written first and then given owner read, write and execute, so the system can
    // start it through its #! line.
    void install(const QString& relative, const QByteArray& script)
    {
        ASSERT_TRUE(tree.writeFile(relative, script));
        QFile::setPermissions(tree.path() + relative,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    // Pumps the event loop in slices of up to 20 ms until done holds or ms passes (8000 by
    // default). Process output and finish signals only arrive while events are processed. It
    // returns done() once more, so a success in the last slice counts.
    bool waitFor(const std::function<bool()>& done, int ms = 8000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!done() && timer.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return done();
    }
    static QString output(GenerateGCodeFileDialogWithSlice3r& d) { return d.findChild<QTextEdit*>("SliceOutput")->toPlainText(); }
    static QPushButton* button(GenerateGCodeFileDialogWithSlice3r& d, const char* name) { return d.findChild<QPushButton*>(name); }
    // No run means nothing was started, and that counts as not ended.
    static bool ended(GenerateGCodeFileDialogWithSlice3r& d) { return d.run() && d.run()->hasEnded(); }

    // Its path is passed to the fakes as FAKE_LOG; the directory and files go away with the
    // fixture.
    QTemporaryDir log;
};

} // namespace

TEST_F(Slic3rSlicingDialog, FinishedRunShowsThePrintTimeOnceAndEnablesTheButtons)
{
    // A 20 mm cube at the origin gives the plate one model, so the dialog starts slicing as soon
    // as it is built.
    load(cubeFile("cube.stl", {0, 0, 0}, {20, 20, 20}));
    // The third argument is true here; with false, as in the next test, printBtn is not shown.
    GenerateGCodeFileDialogWithSlice3r dialog(nullptr, scene.get(), true);
    EXPECT_FALSE(button(dialog, "exportBtn")->isEnabled());
    EXPECT_FALSE(button(dialog, "printBtn")->isEnabled());
    // Export and print stay disabled until the run ends; the output is printed if the wait times
    // out.
    ASSERT_TRUE(waitFor([&] { return ended(dialog); })) << output(dialog).toStdString();
    EXPECT_EQ(dialog.findChild<QProgressBar*>("progressBar")->value(), 100);
    const QString text = output(dialog);
    EXPECT_TRUE(text.contains("=> line 24")) << text.toStdString();
    EXPECT_EQ(text.count("Print time: "), 1);
    EXPECT_TRUE(button(dialog, "exportBtn")->isEnabled());
    EXPECT_TRUE(button(dialog, "preview")->isEnabled());

    // A second finish estimates nothing more but enables the buttons again.
    button(dialog, "exportBtn")->setEnabled(false);
    // Calling the finish handler again must not add a second estimate, but it does re-enable the
    // buttons.
    dialog.progress(100, {});
    EXPECT_EQ(output(dialog).count("Print time: "), 1);
    EXPECT_TRUE(button(dialog, "exportBtn")->isEnabled());

    // The plate as one STL, centred, with the user ini.
    const QStringList args = QString::fromUtf8(readBytes(log.path() + "/slic3r.args")).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(args.size(), 9);
    EXPECT_TRUE(QFileInfo(args.at(2)).fileName().startsWith("TolvexModels_"));
    EXPECT_EQ(args.mid(3, 4), (QStringList{"--print-center", "0,0", "--load",
                                           tree.path() + "tools/slicer/slic3r/Configs/Vorn Solo/Vorn Solo.ini"}));
    EXPECT_EQ(args.at(8), dialog.gcodeFile());

    // Export: any-case "x3g" through gpx, other names a byte copy; nothing deleted first.
    const QString dir = log.path() + "/";
    EXPECT_TRUE(dialog.exportTo(dir + "a.x3g"));
    EXPECT_TRUE(dialog.exportTo(dir + "b.X3G"));
    EXPECT_TRUE(dialog.exportTo(dir + "c.gcode"));
    EXPECT_EQ(readBytes(dir + "a.x3g"), QByteArray("x3g bytes"));
    EXPECT_EQ(readBytes(dir + "b.X3G"), QByteArray("x3g bytes"));
    EXPECT_EQ(readBytes(dir + "c.gcode"), readBytes(dialog.gcodeFile()));
    // From here exports fail, and the closer dismisses their warning boxes.
    BoxCloser closer;
    qputenv("FAKE_GPX_MODE", "fail");
    // The converter fails before writing, so b.X3G keeping its old bytes shows the target is not
    // removed before exporting.
    EXPECT_FALSE(dialog.exportTo(dir + "b.X3G"));
    EXPECT_EQ(readBytes(dir + "b.X3G"), QByteArray("x3g bytes"));
    EXPECT_TRUE(dialog.lastWarning().startsWith("Could not export to " + dir + "b.X3G: "));
    EXPECT_FALSE(dialog.exportTo(dir + "missing/c.gcode"));
    // The box names the target once, with why.
    EXPECT_EQ(dialog.lastWarning(), "Could not export to " + dir + "missing/c.gcode: No such file or directory");

    // Print with gpx failing warns and queues nothing; a null printer warns.
    ASSERT_EQ(machineInstance, nullptr);
    button(dialog, "printBtn")->click();
    EXPECT_EQ(dialog.lastWarning(), QStringLiteral("No printer is connected."));
    VornMachine machine;
    machineInstance = &machine;
    // Shown so the test can tell that success hides the dialog and failure leaves it open.
    dialog.show();
    button(dialog, "printBtn")->click();
    // The converter is still in fail mode, so nothing is queued and the dialog stays visible.
    EXPECT_TRUE(dialog.lastWarning().startsWith("The job could not be prepared for printing: "));
    EXPECT_TRUE(machine.thread.queuedCodes().isEmpty());
    EXPECT_TRUE(dialog.isVisible());
    qputenv("FAKE_GPX_MODE", "ok");
    button(dialog, "printBtn")->click();
    EXPECT_EQ(machine.thread.queuedCodes(), QList<int>{PrintFile});
    EXPECT_FALSE(dialog.isVisible());
    // machine lives on this stack frame, so the global is cleared before it is destroyed.
    machineInstance = nullptr;
}

TEST_F(Slic3rSlicingDialog, FailuresKeepTheButtonsDisabled)
{
    {
        // An empty plate starts nothing.
        GenerateGCodeFileDialogWithSlice3r dialog(nullptr, scene.get(), true);
        // With no models nothing is launched, run() stays null, and the reason is the whole
        // output.
        EXPECT_EQ(dialog.run(), nullptr);
        EXPECT_EQ(output(dialog), QStringLiteral("The plate could not be written as an STL file: the plate holds no models"));
        EXPECT_FALSE(button(dialog, "exportBtn")->isEnabled());
    }
    load(cubeFile("cube.stl", {0, 0, 0}, {20, 20, 20}));
    {
        // The fake writes its message to stderr and exits 2; the dialog must show that text and
        // the exit code.
        qputenv("FAKE_SLIC3R_MODE", "exit2");
        GenerateGCodeFileDialogWithSlice3r dialog(nullptr, scene.get(), false);
        // isVisibleTo checks visibility relative to the unshown dialog, so a hidden button is
        // reported hidden.
        EXPECT_FALSE(button(dialog, "printBtn")->isVisibleTo(&dialog));
        ASSERT_TRUE(waitFor([&] { return ended(dialog); }));
        const QString text = output(dialog);
        EXPECT_TRUE(text.contains("Cannot find specified configuration file"));
        EXPECT_TRUE(text.contains("Slicing failed: Slic3r failed with exit code 2: Cannot find specified configuration file"));
        EXPECT_FALSE(text.contains("Print time"));
        EXPECT_FALSE(button(dialog, "exportBtn")->isEnabled());
        EXPECT_FALSE(button(dialog, "preview")->isEnabled());
        // Print is inert when not connected.
        button(dialog, "printBtn")->click();
        EXPECT_EQ(dialog.lastWarning(), QString());
    }
    {
        // No Slic3r settings for the type: nothing starts.
        MachineConfigRegistry::instance()->setCurrentType("Vorn Mini");
        GenerateGCodeFileDialogWithSlice3r dialog(nullptr, scene.get(), true);
        EXPECT_EQ(dialog.run(), nullptr);
        EXPECT_TRUE(output(dialog).startsWith("Slicing failed: No Slic3r settings for Vorn Mini: "));
        EXPECT_FALSE(button(dialog, "exportBtn")->isEnabled());
    }
}

// Closing the dialog must end both the preview program and a slicer that is still running.
TEST_F(Slic3rSlicingDialog, ClosingEndsSlic3rAndThePreview)
{
    load(cubeFile("cube.stl", {0, 0, 0}, {20, 20, 20}));
    {
        GenerateGCodeFileDialogWithSlice3r dialog(nullptr, scene.get(), true);
        ASSERT_TRUE(waitFor([&] { return ended(dialog); }));
        button(dialog, "preview")->click();
        // The fake writes its arguments in one redirect, so a trailing newline means the single
        // argument, the gcode path, is complete.
        ASSERT_TRUE(waitFor([&] { return readBytes(log.path() + "/kestrum.args").endsWith('\n'); }));
        EXPECT_EQ(readBytes(log.path() + "/kestrum.args"), dialog.gcodeFile().toUtf8() + "\n");
        ASSERT_NE(dialog.previewProgram(), nullptr);
        // The program runs before the dialog's process object has heard that it started.
        EXPECT_TRUE(waitFor([&] { return dialog.previewProgram()->state() == QProcess::Running; }))
            << dialog.previewProgram()->state();
        dialog.show();
        dialog.close();
        // close() must end the preview before it returns, so the state is already NotRunning with
        // no further waiting.
        EXPECT_EQ(dialog.previewProgram()->state(), QProcess::NotRunning);
    }
    // In sleep mode the fake writes its pid and execs sleep, so that pid is the still-running
    // process itself.
    qputenv("FAKE_SLIC3R_MODE", "sleep");
    GenerateGCodeFileDialogWithSlice3r dialog(nullptr, scene.get(), true);
    ASSERT_TRUE(waitFor([&] { return readBytes(log.path() + "/slic3r.pid").trimmed().toInt() > 0; }));
    const int pid = readBytes(log.path() + "/slic3r.pid").trimmed().toInt();
    ASSERT_GT(pid, 0);
    // Signal 0 only checks that the process exists; 0 means it is alive.
    EXPECT_EQ(kill(pid, 0), 0);
    dialog.show();
    dialog.close();
    // Once close() returns, the slicer process must no longer exist, and export stays disabled
    // because the run never finished.
    EXPECT_NE(kill(pid, 0), 0);
    EXPECT_FALSE(button(dialog, "exportBtn")->isEnabled());
}
