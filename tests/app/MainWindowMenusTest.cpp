/*
 * Builds the main window over prepared folders and settings and checks the menus it fills from
 * them. The device type menu mirrors the machine folders, with subfolders as submenus, in one
 * exclusive group. The shipped types follow a config file that postShowInit reads and that a type
 * choice writes back. The slicer menu lists tool folders and picks its checked entry from the
 * stored setting, and the slicer choice together with the device type enables Print and Object.
 * The help, examples and recent menus are filled from files and from the recent list in the
 * settings.
 */
#include "ShellTestSupport.h"

#include "Folders.h"
#include "MachineConfigRegistry.h"
#include "SlicerRegistry.h"

#include <QActionGroup>
#include <QFile>
#include <QLocale>
#include <QSettings>

namespace {

// Searches depth first: each entry's own text is checked before its submenu is searched. The first
// match in menu order is returned, or null if there is none.
QAction* entryNamed(QMenu* menu, const QString& text)
{
    for (QAction* action : menu->actions()) {
        if (action->text() == text)
            return action;
        if (action->menu())
            if (QAction* inner = entryNamed(action->menu(), text))
                return inner;
    }
    return nullptr;
}

// Collects checked leaf entries through all submenus; an entry that opens a submenu is never
// listed itself.
QStringList checkedEntries(QMenu* menu)
{
    QStringList checked;
    for (QAction* action : menu->actions()) {
        if (action->menu())
            checked << checkedEntries(action->menu());
        else if (action->isChecked())
            checked << action->text();
    }
    return checked;
}

} // namespace

TEST_F(ShellTest, DeviceMenuMirrorsTypeAndGroupFolders)
{
    // A folder without subfolders becomes a plain entry, and one with subfolders becomes a submenu
    // of them.
    makeFolders({"machine/A", "machine/B/X", "machine/B/Y"});
    auto window = makeWindow();
    QMenu* types = findMenu(window.get(), "menuSelect_Type_of_Device");
    ASSERT_EQ(types->actions().size(), 2);
    QAction* a = types->actions().at(0);
    QAction* b = types->actions().at(1);
    EXPECT_EQ(a->text(), "A");
    EXPECT_EQ(a->menu(), nullptr);
    ASSERT_NE(b->menu(), nullptr);
    EXPECT_EQ(b->text(), "B");
    EXPECT_EQ(entryTexts(b->menu()), QStringList({"X", "Y"}));

    QActionGroup* group = a->actionGroup();
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(group->isExclusive());
    // One exclusive group spans the top-level entry and the submenu entries, so checking any of
    // them unchecks every other.
    EXPECT_EQ(group->actions(), QList<QAction*>({a, b->menu()->actions().at(0), b->menu()->actions().at(1)}));
    for (QAction* entry : group->actions()) {
        EXPECT_TRUE(entry->isCheckable());
        EXPECT_FALSE(entry->isChecked());
    }
}

TEST_F(ShellTest, DeviceMenuOfTheShippedTypesFollowsTheRegistry)
{
    useTree({"machine"});
    auto window = makeWindow();
    QMenu* types = findMenu(window.get(), "menuSelect_Type_of_Device");
    EXPECT_EQ(entryTexts(types), QStringList({"Vorn Duo", "Vorn Duo 17", "Vorn Max", "Vorn Mini", "Vorn Solo"}));
    // The third type has subfolders and so opens a submenu.
    QMenu* max = types->actions().at(2)->menu();
    ASSERT_NE(max, nullptr);
    EXPECT_EQ(entryTexts(max), QStringList({"Vorn Max 17", "Vorn Max Duo"}));
    // Nothing is checked until postShowInit has read the config.
    EXPECT_TRUE(checkedEntries(types).isEmpty());

    window->postShowInit();
    // postShowInit checks the type stored in the config and, for that type, leaves Object enabled.
    EXPECT_EQ(checkedEntries(types), QStringList({"Vorn Duo"}));
    EXPECT_TRUE(findAction(window.get(), "actionObject")->isEnabled());

    // Choosing a type checks it alone, disables Object for it and writes it to the config as the
    // last type.
    entryNamed(types, "Vorn Solo")->trigger();
    EXPECT_EQ(checkedEntries(types), QStringList({"Vorn Solo"}));
    EXPECT_FALSE(findAction(window.get(), "actionObject")->isEnabled());
    QFile config(tree->path() + "machine/Config.json");
    ASSERT_TRUE(config.open(QIODevice::ReadOnly));
    EXPECT_TRUE(config.readAll().contains("\"default_last_type\": \"Vorn Solo\""));

    // The choice survives a restart.
    MachineConfigRegistry::replaceInstanceForTesting();
    auto again = makeWindow();
    again->postShowInit();
    EXPECT_EQ(checkedEntries(findMenu(again.get(), "menuSelect_Type_of_Device")), QStringList({"Vorn Solo"}));
}

TEST_F(ShellTest, DeviceMenuWithoutConfigChecksNothing)
{
    useTree({"machine"});
    // With the config gone, no type is checked, Object stays off, and the file is not written
    // back.
    ASSERT_TRUE(QFile::remove(tree->path() + "machine/Config.json"));
    MachineConfigRegistry::replaceInstanceForTesting();
    auto window = makeWindow();
    window->postShowInit();
    EXPECT_TRUE(checkedEntries(findMenu(window.get(), "menuSelect_Type_of_Device")).isEmpty());
    EXPECT_FALSE(findAction(window.get(), "actionObject")->isEnabled());
    EXPECT_FALSE(QFile::exists(tree->path() + "machine/Config.json"));
}

TEST_F(ShellTest, SlicerMenuChoosesFromFoldersAndSetting)
{
    struct Row {
        QStringList folders;
        QString stored; // "-" for none
        QString checked; // "" for none
        QString name;
    };
    // Folder texts are compared with the stored value ignoring case, but the stored value itself
    // must be lower case to match. The current name is the chosen folder's name in lower case.
    // With no match, it falls back to a default that is checked only where a folder of that name
    // exists.
    const Row rows[] = {
        {{"Slic3r", "ZaziRizaza"}, "-", "ZaziRizaza", "zazirizaza"},
        {{"Slic3r", "ZaziRizaza"}, "slic3r", "Slic3r", "slic3r"},
        {{"slic3r", "zazirizaza"}, "slic3r", "slic3r", "slic3r"},
        // The stored value is compared as it stands, so a mixed-case one matches nothing.
        {{"slic3r", "zazirizaza"}, "Slic3r", "zazirizaza", "zazirizaza"},
        {{"slic3r", "zazirizaza"}, "cura", "zazirizaza", "zazirizaza"},
        {{"slic3r"}, "-", "", "zazirizaza"},
        {{"other", "slic3r"}, "other", "other", "other"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(qPrintable(row.folders.join(",") + " / " + row.stored));
        useTree({"machine"});
        // Cleared on each row so a value stored by an earlier row cannot leak in.
        QSettings().clear();
        if (row.stored != "-")
            QSettings().setValue("slicer", row.stored);
        for (const QString& folder : row.folders)
            makeFolders({"tools/slicer/" + folder});
        auto window = makeWindow();
        QMenu* slicer = findMenu(window.get(), "menuSlicer");
        EXPECT_EQ(entryTexts(slicer), row.folders);
        EXPECT_EQ(checkedEntries(slicer).join(","), row.checked);
        EXPECT_EQ(SlicerRegistry::instance()->currentName(), row.name);
        // No device type is checked here since postShowInit is not called, and Print is enabled in
        // every row.
        EXPECT_TRUE(findAction(window.get(), "actionPrint")->isEnabled());
        EXPECT_EQ(slicer->actions().first()->actionGroup()->isExclusive(), true);
    }
}

TEST_F(ShellTest, ChoosingASlicerSetsPrintObjectAndTheSetting)
{
    useTree({"machine"});
    makeFolders({"tools/slicer/Slic3r", "tools/slicer/ZaziRizaza"});
    auto window = makeWindow();
    window->postShowInit(); // Vorn Duo, two extruders
    QMenu* slicer = findMenu(window.get(), "menuSlicer");
    QAction* print = findAction(window.get(), "actionPrint");
    QAction* object = findAction(window.get(), "actionObject");

    // The first slicer folder turns both Print and Object off and is stored in lower case under
    // slicer.
    entryNamed(slicer, "Slic3r")->trigger();
    EXPECT_EQ(SlicerRegistry::instance()->currentName(), "slic3r");
    EXPECT_EQ(QSettings().value("slicer").toString(), "slic3r");
    EXPECT_FALSE(print->isEnabled());
    EXPECT_FALSE(object->isEnabled());

    // The second folder turns both back on for the two-extruder type checked at start.
    entryNamed(slicer, "ZaziRizaza")->trigger();
    EXPECT_EQ(SlicerRegistry::instance()->currentName(), "zazirizaza");
    EXPECT_EQ(QSettings().value("slicer").toString(), "zazirizaza");
    EXPECT_TRUE(print->isEnabled());
    EXPECT_TRUE(object->isEnabled());

    // A one-extruder type keeps Object off with the own slicer too.
    entryNamed(findMenu(window.get(), "menuSelect_Type_of_Device"), "Vorn Solo")->trigger();
    // After switching to a one-extruder type, choosing the second slicer again still leaves Object
    // off.
    entryNamed(slicer, "ZaziRizaza")->trigger();
    EXPECT_FALSE(object->isEnabled());
}

TEST_F(ShellTest, NoSlicerFolderLeavesTheMenuEmpty)
{
    auto window = makeWindow();
    // Without a slicer folder, the menu stays empty and the current name keeps its default.
    EXPECT_TRUE(findMenu(window.get(), "menuSlicer")->actions().isEmpty());
    EXPECT_EQ(SlicerRegistry::instance()->currentName(), "zazirizaza");
}

TEST_F(ShellTest, HelpMenuListsDocumentsAboveOnlineHelp)
{
    const QString fixed[] = {"Online Help", "Check for Updates", "About"};
    {
        auto window = makeWindow();
        // With no help documents, only the three standing entries appear.
        EXPECT_EQ(entryTexts(findMenu(window.get(), "menuHelp")), QStringList(std::begin(fixed), std::end(fixed)));
    }
    // The locale's folder is missing under the tests' locale, so "en" is used.
    ASSERT_FALSE(QFile::exists(tree->path() + "media/help/" + QLocale::system().name()));
    // A document's entry text is its file name cut at the first dot, so Guide.print.pdf shows as
    // Guide. The file inside the Extra subfolder gets no entry, and documents come before the
    // standing entries.
    tree->writeFile("media/help/en/Guide.print.pdf", "%PDF");
    tree->writeFile("media/help/en/about tolvex.html", "<html/>");
    tree->writeFile("media/help/en/Extra/inner.html", "<html/>");
    {
        auto window = makeWindow();
        EXPECT_EQ(entryTexts(findMenu(window.get(), "menuHelp")),
                  QStringList({"about tolvex", "Guide", "Online Help", "Check for Updates", "About"}));
    }
    // With the locale's own folder present, "en" is not consulted.
    tree->writeFile("media/help/" + QLocale::system().name() + "/Local.html", "<html/>");
    auto window = makeWindow();
    EXPECT_EQ(entryTexts(findMenu(window.get(), "menuHelp")),
              QStringList({"Local", "Online Help", "Check for Updates", "About"}));
}

TEST_F(ShellTest, ExamplesListEveryFileIgnoringCase)
{
    tree->writeFile("examples/b.STL", "x");
    tree->writeFile("examples/A.txt", "x");
    tree->writeFile("examples/c.stl", "x");
    // Every file is listed whatever its extension, while the subfolder is left out.
    makeFolders({"examples/folder"});
    {
        auto window = makeWindow();
        EXPECT_EQ(entryTexts(findMenu(window.get(), "menuExamples")), QStringList({"A.txt", "b.STL", "c.stl"}));
    }
    // With the shipped examples tree, the menu holds its three models.
    useTree({"examples"});
    auto window = makeWindow();
    EXPECT_EQ(entryTexts(findMenu(window.get(), "menuExamples")),
              QStringList({"cube.stl", "cylinder.stl", "sphere.stl"}));
}

TEST_F(ShellTest, RecentFilesKeepTenDistinctNewestFirst)
{
    auto window = makeWindow();
    QMenu* recent = findMenu(window.get(), "menuRecent");
    EXPECT_TRUE(recent->actions().isEmpty());

    window->addRecentFile("/models/a.stl");
    window->addRecentFile("/models/b.stl");
    // Adding a path already listed moves it to the front instead of listing it twice.
    window->addRecentFile("/models/a.stl");
    EXPECT_EQ(entryTexts(recent), QStringList({"a.stl", "b.stl"}));
    EXPECT_EQ(recent->actions().at(0)->data().toString(), "/models/a.stl");

    // An empty path is ignored.
    window->addRecentFile("");
    EXPECT_EQ(recent->actions().size(), 2);

    // One name in two folders gives two entries of the same text.
    window->addRecentFile("/other/a.stl");
    EXPECT_EQ(entryTexts(recent), QStringList({"a.stl", "a.stl", "b.stl"}));
    EXPECT_EQ(recent->actions().at(1)->data().toString(), "/models/a.stl");

    // Starting from an empty stored list, eleven additions keep the newest ten, f10 first down to
    // f1, with f0 dropped.
    QSettings().remove("recentFileList");
    for (int i = 0; i < 11; ++i)
        window->addRecentFile(QString("/missing/f%1.stl").arg(i));
    const QStringList stored = QSettings().value("recentFileList").toStringList();
    ASSERT_EQ(stored.size(), 10);
    EXPECT_EQ(stored.first(), "/missing/f10.stl");
    EXPECT_EQ(stored.last(), "/missing/f1.stl");
    EXPECT_EQ(recent->actions().size(), 10);
    EXPECT_EQ(recent->actions().at(0)->text(), "f10.stl");
}

TEST_F(ShellTest, RecentListIsReadFromTheSettingsFile)
{
    const QString path = QSettings().fileName();
    {
        // The scope closes the file so its contents are on disk before the window reads the
        // settings.
        QFile ini(path);
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // QSettings reads an unquoted comma-separated INI value as a string list, trimming the
        // space after the comma. A path whose file is missing is still listed.
        ini.write("[General]\nrecentFileList=/gone/one.stl, /data/two.stl\nslicer=slic3r\n");
    }
    auto window = makeWindow();
    QMenu* recent = findMenu(window.get(), "menuRecent");
    EXPECT_EQ(entryTexts(recent), QStringList({"one.stl", "two.stl"}));
    EXPECT_EQ(recent->actions().at(1)->data().toString(), "/data/two.stl");
}
