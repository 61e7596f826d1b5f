// The Device menu's ports, the printer thread's machine-type reports, help and progress.
#include "PrinterTestSupport.h"
#include "ShellTestSupport.h"

#include "MachineConfig.h"
#include "MachineConfigRegistry.h"
#include "PrintProgressPanel.h"
#include "VornMachine.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTimer>
#include <QTest>
#include <QUrl>

#include <algorithm>

// Returns references into the window, so a test can set its connection state before a call and
// read it after. progress passes the stage "slicing" with no further data.
class MainWindowTestPeer {
public:
    static bool& hasChosenPort(MainWindow& w) { return w.hasChosenPort; }
    static bool& printerAttached(MainWindow& w) { return w.printerAttached; }
    static QString& chosenPortName(MainWindow& w) { return w.chosenPortName; }
    static void progress(MainWindow& w, double percent) { w.progress("slicing", percent, {}); }
};

// Receives every address the window opens.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    // Filled by open, which QDesktopServices calls for each address whose scheme is routed here,
    // so tests see what would be opened without starting a program.
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

namespace {

using Peer = MainWindowTestPeer;

class ConnectionTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        quietPrinterIo();
        writeTestMachines(*tree, "Dual E414");
        // A type in a group folder, so the type menu has a sub-menu.
        {
            QFile from(tree->path() + "machine/Single E414/Single E414.json");
            ASSERT_TRUE(from.open(QIODevice::ReadOnly));
            ASSERT_TRUE(tree->writeFile("machine/Grp/Sub One/Sub One.json", from.readAll()));
        }
        MachineConfigRegistry::replaceInstanceForTesting();
        window = makeWindow();
        window->show();
        // ports and types are found by object name, and panel is the window's own progress panel.
        // All three stay owned by the window.
        ports = findMenu(window.get(), "menuConnect_to_a_New_Device");
        types = findMenu(window.get(), "menuSelect_Type_of_Device");
        panel = window->printProgressPanel;
    }
    void TearDown() override
    {
        // The printer is deleted first, then the window and the simulators. The extra serial ports
        // are then cleared, so the next test lists none of this one's.
        if (machineInstance) {
            delete machineInstance;
            machineInstance = nullptr;
        }
        window.reset();
        sims.clear();
        setExtraSerialPortsForTesting({});
        ShellTest::TearDown();
    }
    void startPrinter()
    {
        machineInstance = new VornMachine();
        machineInstance->thread.setTiming(testPrinterTiming());
        QObject::connect(&machineInstance->thread, &VornMachineThread::updateMachineTypeFor, window.get(),
                         &MainWindow::updateMachineType);
        // Counted on the window's thread after the window's own slot: a report counted here is
        // one that the window has already handled.
        QObject::connect(&machineInstance->thread, &VornMachineThread::updateMachineTypeFor, window.get(),
                         [this](int code) { reports.push_back(code); });
        machineInstance->thread.start();
    }
    QList<QAction*> typeEntries() const
    {
        QList<QAction*> all;
        for (QAction* a : types->actions()) {
            all << a;
            if (a->menu())
                all << a->menu()->actions();
        }
        return all;
    }
    bool allTypeEntries(bool enabled) const
    {
        for (QAction* a : typeEntries())
            if (a->isEnabled() != enabled)
                return false;
        return true;
    }
    QAction* portEntry(const QString& name) const
    {
        // Returns the first entry whose text equals name, or nullptr when none does; tests assert
        // against nullptr before use.
        for (QAction* a : ports->actions())
            if (a->text() == name)
                return a;
        return nullptr;
    }
    // Emits aboutToShow as opening the menu would, so the window's handler refreshes the entries
    // without showing the menu.
    void openPortMenu() { emit ports->aboutToShow(); }
    int reportsWith(int code) const
    {
        return static_cast<int>(std::count(reports.begin(), reports.end(), code));
    }
    QString stripName() const { return panel->findChild<QLabel*>("labelMachine")->text(); }

    std::unique_ptr<TestWindow> window;
    std::vector<std::unique_ptr<SimHarness>> sims;
    std::vector<int> reports;
    QMenu* ports = nullptr;
    QMenu* types = nullptr;
    PrintProgressPanel* panel = nullptr;
};

} // namespace

TEST_F(ConnectionTest, ReportsTable)
{
    enum { Same = -1 };
    // Lists the state expected after updateMachineType(code). chosen is both the set-up value and
    // the expected one, since no code changes hasChosenPort. withType picks a known type or the
    // unknown "Absent".
    struct Row {
        int code;
        bool chosen;
        bool withType;
        bool typesEnabled;
        bool portMenuEnabled;
        bool stripShown;
        bool attached;
        bool entryChecked;
    };
    // Start: type entries disabled, port menu disabled, strip hidden, not attached, one
    // checked port entry.
    const Row rows[] = {
        {0, false, true, false, false, true, true, true},  {0, true, true, false, false, true, true, true},
        {0, false, false, false, false, true, true, true}, {0, true, false, false, false, true, true, true},
        {1, false, true, false, true, true, true, true},   {1, true, true, false, true, true, true, true},
        {1, false, false, false, true, false, false, true}, {1, true, false, false, true, false, false, true},
        {2, false, true, true, true, false, false, true},   {2, true, false, true, true, false, false, true},
        {10, false, true, false, true, false, false, false}, {10, true, false, false, true, false, false, false},
        {99, true, true, false, true, false, false, true},  {99, false, false, false, true, false, false, true},
    };
    // Each row first restores the same start: printerAttached is true only for codes 2 and 10, and
    // the panel is shown only for code 2. Code 0 attaches and shows the strip even without a known
    // type, while code 1 does so only with one. Code 2 enables the type entries, hides the strip
    // and detaches. Code 10 also detaches, unchecks the entry and clears the port name. Code 99
    // only enables the port menu.
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "code " << row.code << " chosen " << row.chosen << " type "
                                        << row.withType);
        MachineConfigRegistry::instance()->setCurrentType(row.withType ? "Dual E414" : "Absent");
        panel->hide();
        Peer::printerAttached(*window) = row.code == 2 || row.code == 10;
        Peer::hasChosenPort(*window) = row.chosen;
        Peer::chosenPortName(*window) = "ttyX";
        ports->clear();
        QAction* entry = ports->addAction("ttyX");
        entry->setCheckable(true);
        entry->setChecked(true);
        ports->setEnabled(false);
        for (QAction* a : typeEntries())
            a->setEnabled(false);
        if (row.code == 2)
            panel->showPanel();

        window->updateMachineType(row.code);

        EXPECT_TRUE(allTypeEntries(row.typesEnabled));
        EXPECT_EQ(ports->isEnabled(), row.portMenuEnabled);
        EXPECT_EQ(panel->isVisible(), row.stripShown);
        EXPECT_EQ(Peer::printerAttached(*window), row.attached);
        EXPECT_EQ(entry->isChecked(), row.entryChecked);
        EXPECT_EQ(Peer::hasChosenPort(*window), row.chosen);
        // Only code 10 clears the chosen port name.
        EXPECT_EQ(Peer::chosenPortName(*window).isEmpty(), row.code == 10);
        // With a known type, code 0 also names that type in the strip and checks its type entry.
        if (row.code == 0 && row.withType) {
            EXPECT_EQ(stripName(), "Dual E414");
            QAction* checked = nullptr;
            for (QAction* a : typeEntries())
                if (a->isChecked())
                    checked = a;
            ASSERT_NE(checked, nullptr);
            EXPECT_EQ(checked->text(), "Dual E414");
        }
    }
}

TEST_F(ConnectionTest, ChoosingAndDroppingPorts)
{
    // Two simulators share a manufacturer and a 1 ms turnaround. They are listed as extra serial
    // ports before the printer thread starts.
    psim::SimConfig config;
    config.turnaroundMs = 1;
    sims.push_back(std::make_unique<SimHarness>("Other", config));
    sims.push_back(std::make_unique<SimHarness>("Other", config));
    ASSERT_TRUE(sims[0]->started() && sims[1]->started());
    const QString a = sims[0]->link(), b = sims[1]->link();
    SimHarness::listPorts({sims[0]->entry("Other"), sims[1]->entry("Other")});
    startPrinter();

    // The seam's entries come after the system's own ports.
    openPortMenu();
    // Even after a second refresh, the last two entries are the simulators' links in listing
    // order.
    openPortMenu();
    const QStringList texts = entryTexts(ports);
    ASSERT_GE(texts.size(), 2);
    EXPECT_EQ(texts.mid(texts.size() - 2), (QStringList{a, b}));
    portEntry(a)->trigger();
    // Choosing a port disables the menu until the thread reports on it.
    EXPECT_FALSE(ports->isEnabled());
    ASSERT_TRUE(waitFor([&] { return reportsWith(ChosenPortConnected) == 1; }, 15000));
    // The 300 ms wait lets any further report arrive, and exactly one must have come.
    QTest::qWait(300);
    EXPECT_EQ(reports.size(), 1u);
    EXPECT_TRUE(ports->isEnabled());
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(stripName(), "Dual E414");

    // Another port: the strip goes before the new port is handed over.
    openPortMenu();
    EXPECT_TRUE(portEntry(a)->isChecked());
    portEntry(b)->trigger();
    // Switching hides the strip at once, before the new port has reported.
    EXPECT_FALSE(panel->isVisible());
    ASSERT_TRUE(waitFor([&] { return reportsWith(ChosenPortConnected) == 2; }, 15000));
    EXPECT_TRUE(panel->isVisible());

    // The checked entry drops the port.
    openPortMenu();
    QAction* current = portEntry(b);
    ASSERT_TRUE(current->isChecked());
    // Triggering the checked entry drops the port at once. The strip hides and the chosen port is
    // forgotten without waiting for a report.
    current->trigger();
    EXPECT_FALSE(panel->isVisible());
    EXPECT_FALSE(Peer::hasChosenPort(*window));
    EXPECT_TRUE(Peer::chosenPortName(*window).isEmpty());
}

TEST_F(ConnectionTest, AVanishedPortReenablesTheMenu)
{
    // A plain file is listed as the port, and removing it before the trigger makes opening fail.
    ASSERT_TRUE(tree->writeFile("ttyGone", "x"));
    const QString gone = tree->path() + "ttyGone";
    SerialPortEntry entry;
    entry.portName = gone;
    entry.manufacturer = "Other";
    SimHarness::listPorts({entry});
    startPrinter();

    openPortMenu();
    ASSERT_NE(portEntry(gone), nullptr);
    QFile::remove(gone);
    portEntry(gone)->trigger();
    EXPECT_FALSE(ports->isEnabled());
    // After ChosenPortFailed the menu is usable again, nothing is checked, no port name is kept
    // and the window is not attached.
    ASSERT_TRUE(waitFor([&] { return reportsWith(ChosenPortFailed) == 1; }, 15000));
    EXPECT_TRUE(ports->isEnabled());
    for (QAction* a : ports->actions())
        EXPECT_FALSE(a->isChecked());
    EXPECT_TRUE(Peer::chosenPortName(*window).isEmpty());
    EXPECT_FALSE(Peer::printerAttached(*window));
}

TEST_F(ConnectionTest, AnIdentifiedPrinterLocksTheTypeUntilUnplugged)
{
    // A type is made current before the printer reports. Afterwards the test reads the registry's
    // current type rather than naming one.
    MachineConfigRegistry::instance()->setCurrentType("Single E414");
    psim::SimConfig config;
    config.turnaroundMs = 1;
    sims.push_back(std::make_unique<SimHarness>("Vorn", config));
    ASSERT_TRUE(sims[0]->started());
    startPrinter();
    // TypeIdentified disables every type entry and the port menu. It also shows the strip with the
    // current type, whose entry is checked.
    ASSERT_TRUE(waitFor([&] { return reportsWith(TypeIdentified) == 1; }, 15000));
    EXPECT_TRUE(allTypeEntries(false));
    EXPECT_FALSE(ports->isEnabled());
    EXPECT_TRUE(panel->isVisible());
    MachineConfig* current = MachineConfigRegistry::instance()->current();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(stripName(), current->typeName());
    bool checked = false;
    for (QAction* a : typeEntries())
        checked |= a->isChecked() && a->text() == current->typeName();
    EXPECT_TRUE(checked);

    // Ending the simulators ends the connection. ConnectionLost re-enables both menus and hides
    // the strip.
    sims.clear();
    ASSERT_TRUE(waitFor([&] { return reportsWith(ConnectionLost) == 1; }, 15000));
    EXPECT_TRUE(allTypeEntries(true));
    EXPECT_TRUE(ports->isEnabled());
    EXPECT_FALSE(panel->isVisible());
}

TEST_F(ConnectionTest, SlicingProgressIsTruncated)
{
    QSignalSpy percents(window.get(), &MainWindow::processOnlinePercent);
    // The window passes on only the integer part: 40.5 gives 40 and 99.9 gives 99, not 100.
    for (double p : {0.0, 40.5, 99.9, 100.0})
        Peer::progress(*window, p);
    ASSERT_EQ(percents.count(), 4);
    EXPECT_EQ(percents.at(0).at(0).toInt(), 0);
    EXPECT_EQ(percents.at(1).at(0).toInt(), 40);
    EXPECT_EQ(percents.at(2).at(0).toInt(), 99);
    EXPECT_EQ(percents.at(3).at(0).toInt(), 100);
}

TEST_F(ConnectionTest, EachCalibrateMakesAnotherDialog)
{
    QAction* calibrate = findAction(window.get(), "actionCalibrate_Print_Size");
    // Each trigger must give its own dialog, and both stay shown and non-modal.
    calibrate->trigger();
    calibrate->trigger();
    QList<QDialog*> dialogs;
    for (QDialog* d : window->findChildren<QDialog*>())
        if (d->objectName() == "CalibratePrintSizeDialog")
            dialogs << d;
    ASSERT_EQ(dialogs.size(), 2);
    for (QDialog* d : dialogs) {
        EXPECT_TRUE(d->isVisible());
        EXPECT_FALSE(d->isModal());
    }
}

namespace {

class HelpTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // Routes each address of these schemes to recorder.open, so nothing is launched. TearDown
        // removes the routes.
        for (const char* scheme : {"https", "http", "file"})
            QDesktopServices::setUrlHandler(scheme, &recorder, "open");
    }
    void TearDown() override
    {
        for (const char* scheme : {"https", "http", "file"})
            QDesktopServices::unsetUrlHandler(scheme);
        ShellTest::TearDown();
    }
    QString localeName() const { return QLocale::system().name(); }
    UrlRecorder recorder;
};

} // namespace

TEST_F(HelpTest, OnlineHelpAddress)
{
    struct Case {
        const char* name;
        QByteArray ini;
        const char* expected;
    };
    const QByteArray locale = localeName().toUtf8();
    // The built-in address is used when there is no HelpURL.ini, or when the file has neither an
    // en key nor one for the system locale. The locale's key beats en when both are present.
    const Case cases[] = {
        {"no file", QByteArray(), "https://forum.vorn.example/"},
        {"en only", "[HelpURL]\nen=https://help.example/en\n", "https://help.example/en"},
        {"locale key wins", "[HelpURL]\nen=https://help.example/en\n" + locale + "=https://help.example/own\n",
         "https://help.example/own"},
        {"no en, no locale", "[HelpURL]\nxx=https://help.example/xx\n", "https://forum.vorn.example/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh tree and a fresh window, so no case's ini reaches the next one.
        useTree({});
        makeFolders({"media/help/en"});
        if (!c.ini.isEmpty()) {
            ASSERT_TRUE(tree->writeFile("media/help/HelpURL.ini", c.ini));
        }
        auto window = makeWindow();
        recorder.urls.clear();
        findAction(window.get(), "actionHelp")->trigger();
        ASSERT_GE(recorder.urls.size(), 1);
        EXPECT_EQ(recorder.urls.first().toString(), QString::fromLatin1(c.expected));
    }
}

TEST_F(HelpTest, LocalDocumentsOpenAsFileAddresses)
{
    useTree({});
    // The entry text is the file name up to its first dot, so Guide.v2.pdf appears as "Guide".
    ASSERT_TRUE(tree->writeFile("media/help/en/Guide.v2.pdf", "pdf"));
    ASSERT_TRUE(tree->writeFile("media/help/en/Safety.html", "html"));
    auto window = makeWindow();
    QMenu* help = findMenu(window.get(), "menuHelp");
    QAction* guide = nullptr;
    for (QAction* a : help->actions())
        if (a->text() == "Guide")
            guide = a;
    ASSERT_NE(guide, nullptr);
    recorder.urls.clear();
    guide->trigger();
    ASSERT_EQ(recorder.urls.size(), 1);
    EXPECT_EQ(recorder.urls.first(), QUrl::fromLocalFile(tree->path() + "media/help/en/Guide.v2.pdf"));
    EXPECT_TRUE(recorder.urls.first().isLocalFile());

    // The fixed entries open no document (Online Help opens only its own address).
    recorder.urls.clear();
    // The menu's triggered signal opens nothing for the fixed actions, actionHelp included. Online
    // Help opens its address only through the action's own trigger.
    emit help->triggered(findAction(window.get(), "actionAbout"));
    emit help->triggered(findAction(window.get(), "actionCheck_new_version"));
    EXPECT_TRUE(recorder.urls.isEmpty());
    emit help->triggered(findAction(window.get(), "actionHelp"));
    EXPECT_TRUE(recorder.urls.isEmpty());
    findAction(window.get(), "actionHelp")->trigger();
    ASSERT_GE(recorder.urls.size(), 1);
    EXPECT_FALSE(recorder.urls.first().isLocalFile());
}

TEST_F(HelpTest, NoProgramToOpenWithIsToldInABox)
{
    useTree({});
    ASSERT_TRUE(tree->writeFile("media/help/HelpURL.ini", "[HelpURL]\nen=https://help.example/en\n"));
    ASSERT_TRUE(tree->writeFile("media/help/en/Guide.html", "html"));
    auto window = makeWindow();
    // With the routes removed, the desktop services try real programs. PATH points at an absent
    // folder and the browser variables are unset, so no program can start.
    for (const char* scheme : {"https", "http", "file"})
        QDesktopServices::unsetUrlHandler(scheme);
    // No browser, no viewer: nothing on the path to start.
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(tree->path() + "no-programs"));
    for (const char* variable : {"BROWSER", "DEFAULT_BROWSER"})
        qunsetenv(variable);

    struct Case {
        QAction* entry;
        QString title, text;
    };
    // The guide is taken as the help menu's first action.
    QAction* guide = findMenu(window.get(), "menuHelp")->actions().first();
    const Case cases[] = {
        {findAction(window.get(), "actionHelp"), "Online Help",
         "No web browser could be started to open https://help.example/en."},
        {guide, "Guide", "No program could be started to show " + tree->path() + "media/help/en/Guide.html."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        QString seen;
        // Queued before the trigger, so it runs inside the warning box's event loop. It waits up
        // to 5 s for the modal box, records the title and text, and checks the warning icon. It
        // then closes the box so that trigger returns.
        QTimer::singleShot(0, [&seen] {
            QWidget* modal = nullptr;
            ASSERT_TRUE(QTest::qWaitFor([&modal] { return (modal = QApplication::activeModalWidget()); }, 5000));
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            seen = box->windowTitle() + "|" + box->text();
            EXPECT_EQ(box->icon(), QMessageBox::Warning);
            box->done(QMessageBox::Close);
        });
        c.entry->trigger();
        EXPECT_EQ(seen, c.title + "|" + c.text);
    }
    // Restores the PATH saved at the start for the tests that follow.
    qputenv("PATH", path);
}

#include "ConnectionHelpTest.moc"
