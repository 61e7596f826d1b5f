// The own slicer's settings dialog and the custom profile dialog.
#include "CreateProfileDialog.h"
#include "DialogTestSupport.h"
#include "Folders.h"
#include "GCodeGeneratorDialog.h"
#include "JsonRead.h"
#include "MachineConfigRegistry.h"
#include "PrivateTemp.h"
#include "SlicerProfile.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QTabWidget>
#include <QUrl>

namespace {

// Finds a named child of type T; a missing one is recorded as a non-fatal failure naming it and
// comes back as nullptr, so loops can check it and go on with the other names.
template <typename T>
T* child(QWidget* w, const char* name)
{
    T* c = w->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
}

// Item texts in row order, so a whole combo box can be compared with one list.
QStringList comboTexts(QComboBox* box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts << box->itemText(i);
    return texts;
}

// Receives the desktop's "file" requests.
class UrlSink : public QObject {
    Q_OBJECT
public:
    // Every URL passed to open, in order.
    QList<QUrl> urls;
public slots:
    // Registered by name with QDesktopServices::setUrlHandler, which invokes it as a slot, so it
    // must stay under public slots.
    void open(const QUrl& url) { urls << url; }
};

// Relative to tree.path(): the folder the base profile templates are read from and compared
// against.
const QString kConfigs = QStringLiteral("tools/slicer/zazirizaza/Configs/");

} // namespace

// storeSettings writes the values into the default QSettings and syncs before a dialog is built,
// since the dialogs take their start values from the stored settings.
class SettingsDialog : public DialogFixture {
protected:
    void storeSettings(const QVariantMap& values)
    {
        QSettings s;
        for (auto it = values.begin(); it != values.end(); ++it)
            s.setValue(it.key(), it.value());
        s.sync();
    }
};

TEST_F(SettingsDialog, FormAsBuilt)
{
    useMachine("Vorn Duo");
    // The 2 asks for the two-extruder form; this test checks only the widgets' names, texts and
    // limits as built, before anything is shown.
    GCodeGeneratorDialog d(2, nullptr);
    EXPECT_EQ(d.objectName(), "GCodeGeneratorDialog");
    EXPECT_EQ(d.windowTitle(), "GCode Generator");
    EXPECT_EQ(d.windowModality(), Qt::WindowModal);
    EXPECT_TRUE(d.isModal());
    EXPECT_TRUE(d.autoFillBackground());
    EXPECT_FALSE(d.isSizeGripEnabled());
    EXPECT_EQ(d.layout()->objectName(), "verticalLayout_2");
    EXPECT_EQ(d.layout()->sizeConstraint(), QLayout::SetFixedSize);

    const struct {
        const char* name;
        const char* text;
    } labels[] = {
        {"label_LeftMate", "Left:"}, {"label_RightMate", "Right:"}, {"label_Reso", "Resolution:"},
        {"label_Raft", "Raft:"}, {"label_Support", "Support:"}, {"label_Purgewall", "PurgeWall:"},
        {"label_Profile", "Profile:   "}, {"label_Slicer", "Slicer:    "}, {"label_SelSlicer", "ZaziRizaza"},
        {"label_Info1", "You are using a custom file."},
        {"label_Info2", "Clicking 'Edit Profile' below will open this profile's \nconfiguration in your text editor."},
        {"label_Info3", "<u>See documentation for custom Vorn Slicer Profiles.</u>"},
        {"label_InfillDesity", "Infill Density:"}, {"label_LayerHeight", "Layer Height:"},
        {"label_NumOfShells", "Number of shells:"}, {"label_ExtFeedrate", "Feedrate:"},
        {"label_TraFeedrate", "Travel Feedrate:"}, {"label_LeftDia", "Left Filament Diamete:"},
        {"label_RightDia", "Right Filament Diameter:"}, {"label_2", "Fan layer:"},
        {"label_LeftE", "Left Extruder:"}, {"label_RightE", "Right Extruder:"}, {"label", "Pause at ZPos:"},
    };
    // A missing label fails once in child and its text check is skipped.
    for (const auto& l : labels)
        if (QLabel* w = child<QLabel>(&d, l.name)) {
            EXPECT_EQ(w->text(), QString::fromUtf8(l.text)) << l.name;
        }

    const struct {
        const char* name;
        const char* text;
    } buttons[] = {
        {"radioButton_Low", "Low"}, {"radioButton_Standard", "Standard"}, {"radioButton_High", "High"},
        {"pushButton_adva", ">>Advanced Options"}, {"pushButton_defaults", "Use defaults"},
        {"pushButton_CreProfile", "Create Profile..."}, {"pushButton_delete", "Delete Profile"},
        {"pushButton_Edit", "Edit Profile"}, {"pushButton_mCreProfile", "Create Profile..."},
        {"pushButton_Cancel", "Cancel"}, {"pushButton_Save", "Save"},
        {"ckbDoFanCommand", "Do fan command"}, {"checkBox_Autolevel", "Intelligent Compensation"},
        {"checkBox_Raft", ""}, {"checkBox_Supp", ""}, {"checkBox_Purgewall", ""},
    };
    // The raft, support and purge-wall check boxes have empty texts, their captions being the
    // separate labels above; a missing button fails once in child.
    for (const auto& b : buttons)
        if (QAbstractButton* w = child<QAbstractButton>(&d, b.name)) {
            EXPECT_EQ(w->text(), b.text) << b.name;
        }
    EXPECT_TRUE(child<QPushButton>(&d, "pushButton_adva")->isCheckable());

    // Both material boxes hold the same three rows, and raft and support share the same four
    // choices.
    const QStringList mats = {"Harlund ABS", "Harlund PLA", "Unsolved Filament"};
    const QStringList choices = {"None", "Color-Matched", "Left Extruder", "Right Extruder"};
    EXPECT_EQ(comboTexts(child<QComboBox>(&d, "comboBox_LeftMate")), mats);
    EXPECT_EQ(comboTexts(child<QComboBox>(&d, "comboBox_RightMate")), mats);
    EXPECT_EQ(comboTexts(child<QComboBox>(&d, "comboBox_Raft")), choices);
    EXPECT_EQ(comboTexts(child<QComboBox>(&d, "comboBox_Supp")), choices);
    EXPECT_EQ(comboTexts(child<QComboBox>(&d, "comboBox_Profile")), QStringList({"Low", "Standard", "High"}));
    EXPECT_FALSE(child<QComboBox>(&d, "comboBox_LeftMate")->isEditable());

    const struct {
        const char* name;
        double min, max;
        int decimals;
        const char* prefix;
        const char* suffix;
    } boxes[] = {
        {"dSB_InfillDesity", 0, 1, 2, "", ""},     {"dSB_LayerHeight", 0, 0.4, 2, "", " mm"},
        {"sB_NumOfShells", 1, 99, 0, "", ""},      {"sB_ExtFeedrate", 0, 200, 0, "", " mm/s"},
        {"sB_TraFeedrate", 0, 200, 0, "", " mm/s"}, {"dSB_LFilaDia", 0, 99.99, 2, "", " mm"},
        {"dSB_RFilaDia", 0, 99.99, 2, "", " mm"},  {"sbFanLayer", 0, 99, 0, "from ", " layers"},
        {"sB_LTemp", 0, 350, 0, "", " \u00baC"},   {"sB_RTemp", 0, 350, 0, "", " \u00baC"},
    };
    // Each name is tried as a QDoubleSpinBox first and otherwise as a QSpinBox through child, so a
    // name that is neither fails exactly once; integer spin box limits are compared with the
    // table's doubles.
    for (const auto& b : boxes) {
        SCOPED_TRACE(b.name);
        if (auto* dsb = d.findChild<QDoubleSpinBox*>(b.name)) {
            EXPECT_DOUBLE_EQ(dsb->minimum(), b.min);
            EXPECT_DOUBLE_EQ(dsb->maximum(), b.max);
            EXPECT_EQ(dsb->decimals(), b.decimals);
            EXPECT_EQ(dsb->prefix(), QString::fromUtf8(b.prefix));
            EXPECT_EQ(dsb->suffix(), QString::fromUtf8(b.suffix));
        } else if (auto* sb = child<QSpinBox>(&d, b.name)) {
            EXPECT_EQ(sb->minimum(), b.min);
            EXPECT_EQ(sb->maximum(), b.max);
            EXPECT_EQ(sb->prefix(), QString::fromUtf8(b.prefix));
            EXPECT_EQ(sb->suffix(), QString::fromUtf8(b.suffix));
        }
    }
    auto* tabs = child<QTabWidget>(&d, "advSettings");
    ASSERT_EQ(tabs->count(), 4);
    const char* tabNames[][2] = {{"tabQuality", "Quality"}, {"tabFilament", "Filament"}, {"tabTemp", "Temperature"},
                                 {"tabOthers", "Others"}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(tabs->widget(i)->objectName(), tabNames[i][0]);
        EXPECT_EQ(tabs->tabText(i), tabNames[i][1]);
    }
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_TRUE(tabs->usesScrollButtons());
    EXPECT_NE(child<QLineEdit>(&d, "pauseAtZPos"), nullptr);
    // The advanced frame starts hidden; the next test shows it by clicking pushButton_adva.
    EXPECT_TRUE(child<QFrame>(&d, "frame_Adva")->isHidden());
}

TEST_F(SettingsDialog, FactoryValuesOfATwoExtruderPlate)
{
    useMachine("Vorn Duo");
    GCodeGeneratorDialog d(2, nullptr);
    d.show();
    // With nothing stored, a two-extruder plate starts with PLA on both sides, Standard quality, a
    // right-extruder raft and color-matched support.
    EXPECT_EQ(child<QComboBox>(&d, "comboBox_LeftMate")->currentText(), "Harlund PLA");
    EXPECT_EQ(child<QComboBox>(&d, "comboBox_RightMate")->currentText(), "Harlund PLA");
    EXPECT_TRUE(child<QRadioButton>(&d, "radioButton_Standard")->isChecked());
    EXPECT_EQ(child<QComboBox>(&d, "comboBox_Raft")->currentText(), "Right Extruder");
    EXPECT_EQ(child<QComboBox>(&d, "comboBox_Supp")->currentText(), "Color-Matched");
    // On two extruders the raft is chosen in the combo box, so the check box stays hidden while
    // the material boxes show.
    EXPECT_FALSE(child<QCheckBox>(&d, "checkBox_Raft")->isVisible());
    EXPECT_TRUE(child<QComboBox>(&d, "comboBox_LeftMate")->isVisible());
    // pushButton_adva is checkable; clicking it shows the advanced frame, with the solution frame
    // shown and the profile frame hidden while a built-in profile is chosen.
    child<QPushButton>(&d, "pushButton_adva")->click();
    EXPECT_TRUE(child<QFrame>(&d, "frame_Adva")->isVisible());
    EXPECT_TRUE(child<QFrame>(&d, "frame_Solution")->isVisible());
    EXPECT_FALSE(child<QFrame>(&d, "frame_Profile")->isVisible());
    EXPECT_DOUBLE_EQ(child<QDoubleSpinBox>(&d, "dSB_LayerHeight")->value(), 0.2);
    saveScreenshot(&d, "settings_dialog");
}

TEST_F(SettingsDialog, PartEdgeCases)
{
    useMachine("Vorn Duo");
    {
        SCOPED_TRACE("stored right PLA keeps the fan box enabled; ABS disables it, fan layer follows doFanCommand");
        // rightMaterial indexes the material list: 1 is Harlund PLA and 0 is Harlund ABS. With ABS
        // the fan check box is disabled, yet the fan layer box follows the stored doFanCommand
        // true and stays enabled, and the right temperature reads 240.
        storeSettings({{"rightMaterial", 1}, {"doFanCommand", true}});
        GCodeGeneratorDialog pla(2, nullptr);
        EXPECT_TRUE(child<QCheckBox>(&pla, "ckbDoFanCommand")->isEnabled());
        storeSettings({{"rightMaterial", 0}, {"doFanCommand", true}});
        GCodeGeneratorDialog abs(2, nullptr);
        EXPECT_FALSE(child<QCheckBox>(&abs, "ckbDoFanCommand")->isEnabled());
        EXPECT_TRUE(child<QSpinBox>(&abs, "sbFanLayer")->isEnabled());
        EXPECT_EQ(child<QSpinBox>(&abs, "sB_RTemp")->value(), 240);
    }
    {
        SCOPED_TRACE("High with a stored 0.25");
        // Cleared so keys stored by the earlier block do not carry over.
        QSettings().clear();
        // resolution 2 selects the third radio button, High, yet the stored 0.25 is kept as the
        // layer height instead of High's own.
        storeSettings({{"resolution", 2}, {"layerHeight", 0.25}});
        GCodeGeneratorDialog d(2, nullptr);
        EXPECT_TRUE(child<QRadioButton>(&d, "radioButton_High")->isChecked());
        EXPECT_DOUBLE_EQ(child<QDoubleSpinBox>(&d, "dSB_LayerHeight")->value(), 0.25);
    }
    {
        SCOPED_TRACE("Use defaults after custom, then Low");
        QSettings().clear();
        // resolution 3 with userConfigFile selects the custom profile Mine; infill is stored as
        // 0.7 and the pause heights as {2.5}.
        writeCustom("Mine");
        pauseHeights() = {2.5};
        storeSettings({{"resolution", 3}, {"userConfigFile", "Mine"}, {"infillDensity", 0.7}});
        GCodeGeneratorDialog d(2, nullptr);
        auto* profile = child<QComboBox>(&d, "comboBox_Profile");
        EXPECT_EQ(profile->currentText(), "Mine");
        // Row 0 is Low, whose layer height is 0.3.
        profile->setCurrentIndex(0);
        EXPECT_DOUBLE_EQ(child<QDoubleSpinBox>(&d, "dSB_LayerHeight")->value(), 0.3);
        // Use defaults goes back to row 1, Standard, and resets infill from 0.7 to 0.2, layer
        // height to 0.2 and feedrate to 60, while the pause field still shows the 2.5 from
        // pauseHeights.
        child<QPushButton>(&d, "pushButton_defaults")->click();
        EXPECT_EQ(profile->currentIndex(), 1);
        EXPECT_DOUBLE_EQ(child<QDoubleSpinBox>(&d, "dSB_InfillDesity")->value(), 0.2);
        EXPECT_DOUBLE_EQ(child<QDoubleSpinBox>(&d, "dSB_LayerHeight")->value(), 0.2);
        EXPECT_EQ(child<QSpinBox>(&d, "sB_ExtFeedrate")->value(), 60);
        EXPECT_EQ(child<QLineEdit>(&d, "pauseAtZPos")->text(), "2.5");
        // Mine is removed so later blocks and tests do not list it.
        QDir(profilesDirPath() + "Mine").removeRecursively();
    }
}

TEST_F(SettingsDialog, OneExtruderColorMatchedRaftShowsUncheckedAndSavesNone)
{
    useMachine("Vorn Solo");
    // raft 1 is Color-Matched; a one-extruder plate shows a raft check box instead, which starts
    // unchecked, and saving stores 0, None.
    QSettings().setValue("raft", 1);
    GCodeGeneratorDialog d(1, nullptr);
    d.show();
    EXPECT_TRUE(child<QCheckBox>(&d, "checkBox_Raft")->isVisible());
    EXPECT_FALSE(child<QCheckBox>(&d, "checkBox_Raft")->isChecked());
    EXPECT_FALSE(child<QComboBox>(&d, "comboBox_Raft")->isVisible());
    EXPECT_FALSE(child<QComboBox>(&d, "comboBox_LeftMate")->isVisible());
    // The right-hand labels are renamed for a single extruder.
    EXPECT_EQ(child<QLabel>(&d, "label_RightMate")->text(), "Material:");
    EXPECT_EQ(child<QLabel>(&d, "label_RightDia")->text(), "Filament Diameter(mm):");
    EXPECT_EQ(child<QLabel>(&d, "label_RightE")->text(), "Extruder:");
    ASSERT_TRUE(d.saveProfile()) << d.lastError().toStdString();
    EXPECT_EQ(QSettings().value("raft").toInt(), 0);
}

TEST_F(SettingsDialog, NoMachineTypeGivesTheOneExtruderLayout)
{
    // An unknown type leaves no current machine config; the dialog then falls back to the
    // one-extruder layout although built for 2, with auto-level off and disabled and empty start
    // and end sequences.
    MachineConfigRegistry::instance()->setCurrentType("No Such Type");
    ASSERT_EQ(MachineConfigRegistry::instance()->current(), nullptr);
    GCodeGeneratorDialog d(2, nullptr);
    d.show();
    EXPECT_FALSE(child<QComboBox>(&d, "comboBox_LeftMate")->isVisible());
    EXPECT_TRUE(child<QCheckBox>(&d, "checkBox_Supp")->isVisible());
    EXPECT_FALSE(child<QCheckBox>(&d, "checkBox_Autolevel")->isEnabled());
    EXPECT_FALSE(child<QCheckBox>(&d, "checkBox_Autolevel")->isChecked());
    EXPECT_TRUE(d.startSequence().isEmpty());
    EXPECT_TRUE(d.endSequence().isEmpty());
}

TEST_F(SettingsDialog, HiddenUseInTheShellsOrderWritesEveryKeyAndTheEffectiveProfile)
{
    useMachine("Vorn Duo");
    GCodeGeneratorDialog d(2, nullptr);
    // saveProfile works without the dialog ever shown; it must store every key below and write the
    // effective profile into the private temp folder, identical to the active profile.
    ASSERT_TRUE(d.saveProfile()) << d.lastError().toStdString();
    QSettings s;
    for (const char* key : {"leftMaterial", "rightMaterial", "resolution", "raft", "support", "purgeWall",
                            "extrudFeedrate", "travelFeedrate", "filamentDiameterLeft", "filamentDiameterRight",
                            "doFanCommand", "fanLayer", "extruderTempLeft", "extruderTempRight", "infillDensity",
                            "layerHeight", "numberOfShells", "autoLevel", "userConfigFile"})
        EXPECT_TRUE(s.contains(key)) << key;
    rapidjson::Document written;
    ASSERT_TRUE(parseJsonFile(privateTempFilePath(kEffectiveProfileName), written));
    EXPECT_TRUE(activeSlicerProfile() == written);
    // The active profile holds the Standard layer height of 0.2.
    EXPECT_DOUBLE_EQ(jsonNumber(activeSlicerProfile(), {"layerHeight"}), 0.2);
}

TEST_F(SettingsDialog, MissingBaseProfileWarnsAndStaysOpen)
{
    useMachine("Vorn Duo");
    // Without the standard PLA template the effective profile cannot be built.
    ASSERT_TRUE(QFile::remove(tree.path() + kConfigs + "vuviduvuri-standard-pla.config"));
    GCodeGeneratorDialog d(1, nullptr);
    d.show();
    // A failed save warns once, keeps the dialog open, leaves the active profile null and writes
    // no settings, shown here by the missing resolution key.
    child<QPushButton>(&d, "pushButton_Save")->click();
    EXPECT_TRUE(d.isVisible());
    EXPECT_TRUE(activeSlicerProfile().IsNull());
    const QStringList texts = openMessageTexts();
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts[0].startsWith("GCode Generator: The slicer profile could not be made: ")) << texts[0].toStdString();
    EXPECT_FALSE(QSettings().contains("resolution"));
}

TEST_F(SettingsDialog, ListsOnlyUsableProfileFoldersAndNeverAPresetRow)
{
    // Written out of order; a custom folder named Low, one of the preset names, and a folder left
    // empty do not get rows of their own.
    writeCustom("b-second");
    writeCustom("A-first");
    writeCustom("Low");
    ASSERT_TRUE(QDir().mkpath(profilesDirPath() + "empty"));
    QSettings().setValue("resolution", 3);
    QSettings().setValue("userConfigFile", "High");
    GCodeGeneratorDialog d(1, nullptr);
    auto* profile = child<QComboBox>(&d, "comboBox_Profile");
    // Presets come first, then the custom names in sorted order, not the order they were written.
    EXPECT_EQ(comboTexts(profile), QStringList({"Low", "Standard", "High", "A-first", "b-second"}));
    // "High" is no custom name: the last row is taken.
    EXPECT_EQ(profile->currentIndex(), 4);
    // A custom row is current, so the profile frame shows.
    EXPECT_FALSE(child<QFrame>(&d, "frame_Profile")->isHidden());
}

TEST_F(SettingsDialog, CreateSelectsAtOnceDeleteRemovesAndSelectsStandard)
{
    useMachine("Vorn Duo");
    GCodeGeneratorDialog d(2, nullptr);
    d.show();
    auto* profile = child<QComboBox>(&d, "comboBox_Profile");
    // The handler set up before the click drives the Create Profile dialog the click opens:
    // template row 4, Harlund PLA Standard, and a name with spaces around it.
    onNextModal([](QWidget* w) {
        w->findChild<QComboBox*>("comboBox_Template")->setCurrentIndex(4);
        w->findChild<QLineEdit*>("lineEdit_Name")->setText("  My PLA  ");
        w->findChild<QPushButton*>("pushButton_create")->click();
    }, "CreateProfileDialog");
    child<QPushButton>(&d, "pushButton_CreProfile")->click();
    // The trimmed name is selected at once; the profile frame replaces the solution frame, the
    // quality buttons are disabled, and the file is a copy of the standard PLA template.
    EXPECT_EQ(profile->currentText(), "My PLA");
    EXPECT_FALSE(child<QFrame>(&d, "frame_Profile")->isHidden());
    EXPECT_TRUE(child<QFrame>(&d, "frame_Solution")->isHidden());
    EXPECT_FALSE(child<QRadioButton>(&d, "radioButton_Low")->isEnabled());
    EXPECT_EQ(readBytes(customProfilePath("My PLA")), readBytes(tree.path() + kConfigs + "vuviduvuri-standard-pla.config"));

    // The confirmation has no escape button and defaults to Keep Profile, so only the explicit
    // Delete Profile click removes the profile.
    onNextModal([](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->escapeButton(), nullptr);
        EXPECT_EQ(box->defaultButton()->text(), "Keep Profile");
        for (QAbstractButton* b : box->buttons())
            if (b->text() == "Delete Profile")
                b->click();
    });
    child<QPushButton>(&d, "pushButton_delete")->click();
    // After deleting, the folder is gone, only the three presets remain, Standard is selected and
    // no message box is left.
    EXPECT_FALSE(QFileInfo::exists(profilesDirPath() + "My PLA"));
    EXPECT_EQ(comboTexts(profile), QStringList({"Low", "Standard", "High"}));
    EXPECT_EQ(profile->currentIndex(), 1);
    EXPECT_FALSE(child<QFrame>(&d, "frame_Solution")->isHidden());
    EXPECT_TRUE(openMessageBoxes().isEmpty());
}

TEST_F(SettingsDialog, DeletingASymbolicLinkProfileKeepsItsTarget)
{
    // The profile folder is a symbolic link to a folder outside the profiles folder; deleting must
    // remove the link only and leave the target's file in place.
    QTemporaryDir elsewhere;
    ASSERT_TRUE(writeBytes(elsewhere.path() + "/vuviduvuri.config", "{}"));
    ASSERT_TRUE(QDir().mkpath(profilesDirPath()));
    ASSERT_TRUE(QFile::link(elsewhere.path(), profilesDirPath() + "Linked"));
    QSettings().setValue("resolution", 3);
    QSettings().setValue("userConfigFile", "Linked");
    GCodeGeneratorDialog d(1, nullptr);
    ASSERT_EQ(child<QComboBox>(&d, "comboBox_Profile")->currentText(), "Linked");
    onNextModal([](QWidget* w) {
        for (QAbstractButton* b : qobject_cast<QMessageBox*>(w)->buttons())
            if (b->text() == "Delete Profile")
                b->click();
    });
    child<QPushButton>(&d, "pushButton_delete")->click();
    EXPECT_FALSE(QFileInfo(profilesDirPath() + "Linked").isSymLink());
    EXPECT_TRUE(QFileInfo::exists(elsewhere.path() + "/vuviduvuri.config"));
    EXPECT_TRUE(openMessageBoxes().isEmpty());
}

TEST_F(SettingsDialog, EditOpensTheFileOrWarnsWithoutAHandler)
{
    writeCustom("Mine");
    QSettings().setValue("resolution", 3);
    QSettings().setValue("userConfigFile", "Mine");
    GCodeGeneratorDialog d(1, nullptr);
    d.show();
    UrlSink sink;
    // While the sink handles file URLs, Edit passes it the custom profile's path as a local-file
    // URL and shows no warning.
    QDesktopServices::setUrlHandler("file", &sink, "open");
    child<QPushButton>(&d, "pushButton_Edit")->click();
    QDesktopServices::unsetUrlHandler("file");
    ASSERT_EQ(sink.urls.size(), 1);
    EXPECT_EQ(sink.urls[0], QUrl::fromLocalFile(customProfilePath("Mine")));
    EXPECT_TRUE(openMessageBoxes().isEmpty());

    // With the handler removed, a second click finds nothing to open the file and warns with its
    // full path.
    child<QPushButton>(&d, "pushButton_Edit")->click();
    const QStringList texts = openMessageTexts();
    ASSERT_EQ(texts.size(), 1);
    EXPECT_EQ(texts[0], "Edit Profile: No program is set up to open " + customProfilePath("Mine") + ".");
}

// ---- The custom profile dialog

class CreateProfile : public DialogFixture {
protected:
    QStringList profileTree() { return filesBelow(profilesDirPath()); }
};

TEST_F(CreateProfile, CreateFollowsTheTrimmedName)
{
    CreateProfileDialog d;
    EXPECT_EQ(d.windowTitle(), "Create Profile");
    EXPECT_TRUE(d.isModal());
    auto* create = child<QPushButton>(&d, "pushButton_create");
    auto* name = child<QLineEdit>(&d, "lineEdit_Name");
    // Create is enabled only while the name holds something besides spaces: "   " and "" keep it
    // disabled, " a" enables it.
    EXPECT_FALSE(create->isEnabled());
    name->setText("   ");
    EXPECT_FALSE(create->isEnabled());
    name->setText(" a");
    EXPECT_TRUE(create->isEnabled());
    name->setText("");
    EXPECT_FALSE(create->isEnabled());
    // Six template rows, ABS then PLA, each Low, Standard and High; row 0 is the default, so
    // "first" is a copy of the low ABS template.
    EXPECT_EQ(comboTexts(child<QComboBox>(&d, "comboBox_Template")),
              QStringList({"Harlund ABS Low", "Harlund ABS Standard", "Harlund ABS High", "Harlund PLA Low",
                           "Harlund PLA Standard", "Harlund PLA High"}));
    name->setText("  first ");
    create->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.profileName, "first");
    EXPECT_EQ(readBytes(customProfilePath("first")), readBytes(tree.path() + kConfigs + "vuviduvuri-low-abs.config"));
    saveScreenshot(&d, "create_profile_dialog");
}

TEST_F(CreateProfile, ASecondProfileOfTheSameNameIsRefused)
{
    // An existing Mine holding "keep" must survive a second create under the same name.
    writeCustom("Mine", "keep");
    CreateProfileDialog d;
    d.show();
    child<QLineEdit>(&d, "lineEdit_Name")->setText("Mine");
    onNextModal([](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->windowTitle(), "Critical");
        EXPECT_EQ(box->text(), "<div><font size='+1'>A Profile named Mine already exists.</font></div>"
                               "<div><font>Choose a different name for the profile.</font></div>");
        box->done(0);
    });
    child<QPushButton>(&d, "pushButton_create")->click();
    // The refusal leaves the dialog open and the existing file untouched.
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(readBytes(customProfilePath("Mine")), "keep");
}

TEST_F(CreateProfile, NamesThatCannotBeOneFolderAreRefused)
{
    ASSERT_TRUE(QDir().mkpath(profilesDirPath()));
    // Each case: the typed name, whether it is accepted, the name as the refusal must show it, and
    // a phrase its text must contain.
    const struct {
        QString name;
        bool accepted;
        QString shownName;
        const char* headline;
    } cases[] = {
        {"", false, "", "cannot be used"},          {"   ", false, "", "cannot be used"},
        {".", false, ".", "cannot be used"},        {"..", false, "..", "cannot be used"},
        {"a/b", false, "a/b", "cannot be used"},    {"a\\b", false, "a\\b", "cannot be used"},
        {"Low", false, "Low", "cannot be used"},    {"Standard", false, "Standard", "cannot be used"},
        {"High", false, "High", "cannot be used"},  {QString(300, 'x'), false, QString(300, 'x'), "could not be created"},
        {"<b>x</b>", false, "&lt;b&gt;x&lt;/b&gt;", "cannot be used"},
        // The profile list does not show a folder whose name begins with a dot.
        {".hidden", false, ".hidden", "cannot be used"}, {" .x ", false, ".x", "cannot be used"},
        {"low", true, "", ""},                      {"<b>x<b>", true, "", ""},
        {"v1.2", true, "", ""},
    };
    // Traced examples: "<b>x</b>" is refused for its slash and shown escaped, a 300-character name
    // passes the name checks but its folder cannot be made, and "low" passes because only the
    // exact preset names are refused.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // Hidden entries are listed too, so a refused ".hidden" folder would show up in the
        // before-and-after comparison.
        const auto entries = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden;
        const QStringList before = QDir(profilesDirPath()).entryList(entries);
        auto* d = new CreateProfileDialog;
        d->show();
        d->findChild<QLineEdit*>("lineEdit_Name")->setText(c.name);
        QString text;
        if (!c.accepted)
            onNextModal([&text](QWidget* w) {
                text = qobject_cast<QMessageBox*>(w)->text();
                qobject_cast<QMessageBox*>(w)->done(0);
            });
        // The button is disabled for blank names; the slot is what a refusal must stop.
        QMetaObject::invokeMethod(d, "on_pushButton_create_clicked");
        QApplication::processEvents();
        if (c.accepted) {
            EXPECT_EQ(d->result(), QDialog::Accepted);
            EXPECT_TRUE(QFileInfo(customProfilePath(c.name)).isFile());
            EXPECT_TRUE(text.isEmpty());
        } else {
            EXPECT_TRUE(d->isVisible());
            EXPECT_NE(d->result(), QDialog::Accepted);
            EXPECT_TRUE(text.contains(c.headline)) << text.toStdString();
            EXPECT_TRUE(text.contains(c.shownName)) << text.toStdString();
            // A refused name leaves the profiles folder exactly as it was.
            EXPECT_EQ(QDir(profilesDirPath()).entryList(entries), before);
        }
        // A fresh dialog per case, so one case's result cannot leak into the next.
        delete d;
    }
}

TEST_F(CreateProfile, ANameIsEscapedInTheRefusal)
{
    // The duplicate refusal escapes the name too: "<b>x<b>" appears as &lt;b&gt;x&lt;b&gt;.
    writeCustom("<b>x<b>");
    CreateProfileDialog d;
    d.show();
    child<QLineEdit>(&d, "lineEdit_Name")->setText("<b>x<b>");
    QString text;
    onNextModal([&text](QWidget* w) {
        text = qobject_cast<QMessageBox*>(w)->text();
        qobject_cast<QMessageBox*>(w)->done(0);
    });
    child<QPushButton>(&d, "pushButton_create")->click();
    EXPECT_TRUE(text.contains("named &lt;b&gt;x&lt;b&gt; already")) << text.toStdString();
}

TEST_F(CreateProfile, AMissingTemplateLeavesNoFolderAndTheDialogOpen)
{
    // Removing the default low ABS template makes the copy fail after the name checks pass; no
    // half-made Mine folder may remain.
    ASSERT_TRUE(QFile::remove(tree.path() + kConfigs + "vuviduvuri-low-abs.config"));
    CreateProfileDialog d;
    d.show();
    child<QLineEdit>(&d, "lineEdit_Name")->setText("Mine");
    QString text;
    onNextModal([&text](QWidget* w) {
        text = qobject_cast<QMessageBox*>(w)->text();
        qobject_cast<QMessageBox*>(w)->done(0);
    });
    child<QPushButton>(&d, "pushButton_create")->click();
    EXPECT_TRUE(text.startsWith("<div><font size='+1'>The profile Mine could not be created.</font></div>"))
        << text.toStdString();
    EXPECT_FALSE(QFileInfo::exists(profilesDirPath() + "Mine"));
    EXPECT_TRUE(d.isVisible());
}

TEST_F(CreateProfile, CloseCreatesNothing)
{
    CreateProfileDialog d;
    d.show();
    child<QLineEdit>(&d, "lineEdit_Name")->setText("Mine");
    // Closing creates nothing, not even the profiles folder itself.
    child<QPushButton>(&d, "pushButton_close")->click();
    EXPECT_NE(d.result(), QDialog::Accepted);
    EXPECT_FALSE(QFileInfo::exists(profilesDirPath()));
}

#include "SettingsDialogTest.moc"
