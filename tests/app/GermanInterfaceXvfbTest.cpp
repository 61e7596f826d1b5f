// The interface under a German locale on a real X server, as a German user meets it:
// every menu, panel, dialog and message shows German texts, Qt's own dialogs and
// buttons too, and numbers carry the decimal comma. Each window is saved as a picture.
#include "ShellTestSupport.h"

#include "AboutDialog.h"
#include "CalibratePrintSizeDialog.h"
#include "CreateProfileDialog.h"
#include "Folders.h"
#include "GCodeGeneratorDialog.h"
#include "GenerateGCodeFileDialog.h"
#include "GenerateGCodeFileDialogWithSlice3r.h"
#include "MachineConfigRegistry.h"
#include "MeshFixDialog.h"
#include "PreviewInfoDialog.h"
#include "PrintProgressPanel.h"
#include "Slic3rSettings.h"
#include "SlicerRegistry.h"
#include "VersionUpdateDialog.h"
#include "WorkspaceMode.h"
#include "WorkspaceScene.h"
#include "startup.h"
#include "workspace/qirrlichtwidget.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QLocale>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTranslator>
#include <QXmlStreamReader>
#include <QtTest/QTest>

#include <clocale>
#include <functional>

namespace {

// Qt's own English texts of its dialogs and standard buttons.
const char* const qtEnglish[] = {"Look in:", "File name:", "Files of type:", "Open", "Save", "Cancel", "Yes", "No",
                                 "Close", "Back", "Forward", "Parent Directory", "Create New Folder", "List View",
                                 "Detail View", "Size", "Type", "Date Modified", "Apply", "Show Details..."};

// What a person reads: rich text as plain text, without the mnemonic marks.
QString plain(const QString& shown)
{
    // Rich text goes through a text fragment so tags and entities turn into the characters a
    // person reads; anything else is kept as given.
    QString text = Qt::mightBeRichText(shown) ? QTextDocumentFragment::fromHtml(shown).toPlainText() : shown;
    // A doubled ampersand is a literal one, so it is parked as U+0001 while every single mnemonic
    // ampersand is removed, then put back; "Save && &Exit" becomes "Save & Exit".
    text.replace(QLatin1String("&&"), QChar(0x1)).remove(QLatin1Char('&')).replace(QChar(0x1), QLatin1Char('&'));
    // Trimmed so that surrounding spaces or line breaks never decide whether a text equals a
    // pattern.
    return text.trimmed();
}

// The English source texts that have a German translation of their own, as patterns
// in which a placeholder (%1, %L1) stands for any text. Texts kept the same in German
// (names, units) are no sign of a missing translation.
QList<QRegularExpression> englishPatterns()
{
    QList<QRegularExpression> patterns;
    QFile file(QStringLiteral(TOLVEX_SOURCE_DIR "/resources/translations/tolvex_de.ts"));
    // An unreadable file gives an empty list, which the size check in SetUp then turns into a
    // failure instead of a test that finds nothing English.
    if (!file.open(QIODevice::ReadOnly))
        return patterns;
    // Matches %1 or %L1 with exactly one digit, so a number such as %12 leaves its second digit as
    // literal text.
    const QRegularExpression placeholder(QStringLiteral("%L?\\d"));
    QXmlStreamReader xml(&file);
    QString source;
    while (!xml.atEnd()) {
        // Only start elements matter, and source keeps the last source text read, so each
        // translation is paired with the source that came before it in the same message.
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("source")) {
            source = xml.readElementText();
        } else if (xml.name() == QLatin1String("translation")) {
            const QString translation = xml.readElementText();
            const QString text = plain(source);
            QString withoutPlaceholders = text;
            withoutPlaceholders.remove(placeholder);
            // Skipped when the translation equals the source, or when the source has no Latin
            // letter once its placeholders are gone, as in "%1:%2"; such texts look the same in
            // both languages.
            if (translation == source || !withoutPlaceholders.contains(QRegularExpression(QStringLiteral("[A-Za-z]"))))
                continue;
            // Each piece between placeholders is escaped and the pieces are joined with .*, so
            // "Layer %1 of %2" becomes a pattern that matches "Layer 3 of 10".
            QStringList pieces = text.split(placeholder);
            for (QString& piece : pieces)
                piece = QRegularExpression::escape(piece);
            const QString pattern = pieces.join(QLatin1String(".*"));
            // Anchored so a whole shown text must match, not just a part of it; dot-all lets a
            // placeholder stand for text that spans line breaks.
            patterns << QRegularExpression(QRegularExpression::anchoredPattern(pattern),
                                           QRegularExpression::DotMatchesEverythingOption);
        }
    }
    return patterns;
}

void add(QStringList& out, const QString& text)
{
    // Texts that are empty after cleaning are dropped, so blank labels and unset tool tips never
    // reach the checks.
    const QString shown = plain(text);
    if (!shown.isEmpty())
        out << shown;
}

// The window and every widget in it that is shown.
QList<QWidget*> visibleWidgets(QWidget* root)
{
    QList<QWidget*> shown;
    // A widget counts as visible only while it and all its ancestors are shown, so pages of tabs
    // that are not current and collapsed parts add nothing.
    if (root->isVisible())
        shown << root;
    // findChildren searches the whole tree, not only direct children, so texts in nested layouts
    // and containers are found.
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (w->isVisible())
            shown << w;
    }
    return shown;
}

// Everything visible on a window: titles, texts, tool tips, list entries, spin box
// texts with their units, tab and column titles, and the entries of its menus.
QStringList visibleTexts(QWidget* root)
{
    QStringList out;
    for (QWidget* w : visibleWidgets(root)) {
        // Only top-level windows and popups have a title a person sees; the titles of inner
        // widgets are ignored.
        if (w->isWindow())
            add(out, w->windowTitle());
        add(out, w->toolTip());
        // The order of the casts matters: each widget is read by the first type it matches, and
        // QAbstractButton covers push, tool, check and radio buttons alike.
        if (auto* label = qobject_cast<QLabel*>(w)) {
            add(out, label->text());
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            auto* tool = qobject_cast<QToolButton*>(w);
            // An icon-only tool button with an icon shows no text, so only its tool tip is
            // collected; without an icon its text is what Qt draws.
            if (!tool || tool->toolButtonStyle() != Qt::ToolButtonIconOnly || tool->icon().isNull())
                add(out, button->text());
        } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
            add(out, group->title());
        } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
            // Every entry is collected, not just the current one, since each one shows up when the
            // list is opened.
            for (int i = 0; i < combo->count(); ++i)
                add(out, combo->itemText(i));
        } else if (auto* spin = qobject_cast<QAbstractSpinBox*>(w)) {
            // The spin box text includes its prefix and suffix, so units such as mm are checked
            // along with the number.
            add(out, spin->text());
        } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            add(out, edit->text());
            add(out, edit->placeholderText());
        } else if (auto* log = qobject_cast<QTextEdit*>(w)) {
            // Split into lines so each line of a log is matched against the patterns on its own.
            for (const QString& line : log->toPlainText().split(QLatin1Char('\n')))
                add(out, line);
        } else if (auto* bar = qobject_cast<QProgressBar*>(w)) {
            if (bar->isTextVisible())
                add(out, bar->text());
        } else if (auto* tabs = qobject_cast<QTabBar*>(w)) {
            for (int i = 0; i < tabs->count(); ++i)
                add(out, tabs->tabText(i));
        } else if (auto* header = qobject_cast<QHeaderView*>(w)) {
            // The model is checked on each round before count, so a header without a model yields
            // nothing.
            for (int i = 0; header->model() && i < header->count(); ++i)
                add(out, header->model()->headerData(i, header->orientation()).toString());
        }
        // Menus and tool bars keep their entries as actions, so this is where menu texts and the
        // tool tips of tool bar buttons come from.
        for (QAction* action : w->actions()) {
            add(out, action->text());
            add(out, action->toolTip());
        }
    }
    return out;
}

// Button and plain label texts wider than the room their widget gives them.
QStringList clippedTexts(QWidget* root)
{
    QStringList cut;
    for (QWidget* w : visibleWidgets(root)) {
        auto* label = qobject_cast<QLabel*>(w);
        auto* button = qobject_cast<QPushButton*>(w);
        QString text;
        int room = 0;
        // Only labels that do not wrap and hold plain text are measured; a wrapping or rich text
        // label lays out its text in ways a width check cannot follow.
        if (label && !label->wordWrap() && !Qt::mightBeRichText(label->text())) {
            text = label->text();
            room = label->contentsRect().width();
        } else if (button) {
            text = button->text();
            // Six pixels are kept for the frame, plus the icon width and four more when there is
            // an icon; a 100 pixel button with a 16 pixel icon leaves 74 for its text.
            room = button->width() - 6 - (button->icon().isNull() ? 0 : button->iconSize().width() + 4);
        }
        text = plain(text);
        int widest = 0;
        // A text over several lines needs only its widest line to fit, measured with the widget's
        // own font.
        for (const QString& line : text.split(QLatin1Char('\n')))
            widest = qMax(widest, w->fontMetrics().horizontalAdvance(line));
        // Widgets that are neither kind keep an empty text and are never reported.
        if (!text.isEmpty() && widest > room)
            cut << text;
    }
    return cut;
}

} // namespace

class GermanInterface : public ShellTest {
protected:
    static void SetUpTestSuite()
    {
        // As the program does: numbers read and written by the C library stay in the C locale.
        std::setlocale(LC_NUMERIC, "C");
        // Qt then builds its file and message dialogs from its own widgets, so their texts are in
        // the widget tree and can be read and matched like the program's own.
        QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    }

    void SetUp() override
    {
        ShellTest::SetUp();
        // The whole test needs a German system locale; the assertion stops it at once in any other
        // environment.
        ASSERT_EQ(QLocale::system().name(), "de_DE");
        useTree({"media", "machine", "examples", "tools"});
        // Both translators as start-up installs them; Qt's comes from qttranslations5-l10n.
        ASSERT_TRUE(installTranslator(qtTranslator, "qt_", QLocale::system().name(),
                                      QLibraryInfo::location(QLibraryInfo::TranslationsPath)));
        ASSERT_TRUE(installTranslator(ownTranslator, "tolvex_", QLocale::system().name(), mediaDirPath()));
        // Read again for every test, since each test gets a fresh fixture.
        english = englishPatterns();
        // More than 200 patterns shows the translation source was found and parsed; with none,
        // every English check would pass without testing anything.
        ASSERT_GT(english.size(), 200);
        // The pictures go to the folder named by this variable, or else to a folder under the
        // current directory.
        folder = qEnvironmentVariable("TOLVEX_ARTEFACT_DIR");
        if (folder.isEmpty())
            folder = QDir::currentPath() + "/test-output/german";
        QDir().mkpath(folder);
        // The type is looked up before it is made current, as the dialog test does each time it
        // switches type.
        MachineConfigRegistry::instance()->configFor("Vorn Duo");
        MachineConfigRegistry::instance()->setCurrentType("Vorn Duo");
    }

    void TearDown() override
    {
        // The window goes first, while both translators are still installed, and only then are the
        // translators removed.
        window.reset();
        QApplication::removeTranslator(&ownTranslator);
        QApplication::removeTranslator(&qtTranslator);
        // Puts back the slicer name that the dialog test also returns to after its change-slicer
        // check.
        SlicerRegistry::instance()->setCurrentName("zazirizaza");
        ShellTest::TearDown();
    }

    void openWindow()
    {
        window = makeWindow();
        window->resize(1100, 800);
        window->show();
        // postShowInit runs only once the window is on screen, and the 3D view is looked up by its
        // object name after that.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->postShowInit();
        view = window->findChild<QIrrlichtWidget*>("irrlichtWidget");
        ASSERT_NE(view->scene(), nullptr);
        // The cube comes from the examples folder of the tree set up in SetUp.
        ASSERT_TRUE(view->scene()->loadModel(tree->path() + "examples/cube.stl"));
    }

    // Checks what a window shows and saves its picture as name.png.
    void inspect(QWidget* shown, const QString& name)
    {
        // Every failure below is labelled with the picture name, so a report says which window
        // broke.
        SCOPED_TRACE(name.toStdString());
        if (shown->isWindow()) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(shown));
        }
        const QStringList texts = visibleTexts(shown);
        EXPECT_FALSE(texts.isEmpty());
        QStringList english;
        // Each text is checked as a whole and line by line; for "Datei\nOpen" the checks see
        // "Datei\nOpen", "Datei" and "Open", and the last matches Qt's English list.
        for (const QString& text : texts) {
            QStringList lines = text.split(QLatin1Char('\n'));
            lines.prepend(text);
            for (const QString& line : lines) {
                const QString trimmed = line.trimmed();
                // Qt's own texts need an exact match, since they come from Qt's translations and
                // not from the program's file.
                for (const char* qt : qtEnglish) {
                    if (trimmed == QLatin1String(qt))
                        english << trimmed;
                }
                // The member needs this-> here because the local list of hits has the same name.
                for (const QRegularExpression& pattern : this->english) {
                    if (pattern.match(trimmed).hasMatch())
                        english << trimmed + "  (" + pattern.pattern() + ")";
                }
            }
        }
        // A text can be caught as a whole and again as a line, or by several patterns, so repeats
        // are removed before reporting.
        english.removeDuplicates();
        EXPECT_TRUE(english.isEmpty()) << qPrintable(english.join("\n"));
        const QStringList cut = clippedTexts(shown);
        EXPECT_TRUE(cut.isEmpty()) << "too long for their place: " << qPrintable(cut.join(" | "));
        // Collected for the check at the end of a test; as the fixture is new for each test, it
        // only holds texts from the current one.
        seen << texts;
        // The 3D view draws with OpenGL, which only the screen holds; widgets draw afresh.
        const QPixmap picture = shown == window.get() ? QGuiApplication::primaryScreen()->grabWindow(shown->winId())
                                                      : shown->grab();
        EXPECT_TRUE(picture.save(folder + "/" + name + ".png"));
    }

    // Runs check on the next modal window from inside its own event loop; check closes it.
    static void onNextModal(std::function<void(QWidget*)> check)
    {
        // The zero timer fires only when events are processed, which happens inside the exec loop
        // of the modal window the caller opens right afterwards; otherwise that call would wait
        // forever.
        QTimer::singleShot(0, [check] {
            QWidget* modal = nullptr;
            const bool opened =
                QTest::qWaitFor([&modal] { return (modal = QApplication::activeModalWidget()); }, 10000);
            EXPECT_TRUE(opened);
            // If no modal window appears, only the failure is recorded and check does not run, so
            // nothing is closed.
            if (opened)
                check(modal);
        });
    }

    // The next modal window is checked and closed.
    void inspectNextModal(const QString& name)
    {
        onNextModal([this, name](QWidget* modal) {
            inspect(modal, name);
            // A message box is ended with its Close result; every other modal window is taken to
            // be a QDialog and rejected.
            if (auto* box = qobject_cast<QMessageBox*>(modal))
                box->done(QMessageBox::Close);
            else
                static_cast<QDialog*>(modal)->reject();
        });
    }

    // The translators are members so they stay alive as long as they are installed, until TearDown
    // removes them.
    QTranslator qtTranslator;
    QTranslator ownTranslator;
    QList<QRegularExpression> english;
    QString folder;
    QStringList seen;
    // Owns the main window; TearDown resets it before the translators go.
    std::unique_ptr<TestWindow> window;
    // Set by openWindow; the tests call it before they use the view.
    QIrrlichtWidget* view = nullptr;
};

TEST_F(GermanInterface, MenusToolBarPanelsAndPrintStrip)
{
    openWindow();
    // The picture once the 3D view has drawn its plate.
    ASSERT_TRUE(QTest::qWaitFor(
        [this] {
            // The middle pixel of the 3D view turns non-black only after the view has drawn; the
            // test waits up to 10 seconds for that.
            const QImage shown = QGuiApplication::primaryScreen()->grabWindow(view->winId()).toImage();
            return !shown.isNull() && QColor(shown.pixel(shown.width() / 2, shown.height() / 2)) != Qt::black;
        },
        10000));
    inspect(window.get(), "main_window");

    QMenuBar* bar = window->menuBar();
    QStringList titles;
    for (QAction* entry : bar->actions())
        titles << entry->text();
    // The top-level titles must match exactly and in this order, with no mnemonic marks.
    EXPECT_EQ(titles, QStringList({"Datei", "Bearbeiten", "Ansicht", "Gerät", "Werkzeug", "Hilfe"}));
    // The list includes submenus such as the examples and device type menus, so their entries are
    // checked as well.
    const QList<QMenu*> menus = {findMenu(window.get(), "menuFile"),
                                 findMenu(window.get(), "menuExamples"),
                                 findMenu(window.get(), "menuEdit"),
                                 findMenu(window.get(), "menuView"),
                                 findMenu(window.get(), "menuDevice"),
                                 findMenu(window.get(), "menuSelect_Type_of_Device"),
                                 findMenu(window.get(), "menuTool"),
                                 findMenu(window.get(), "menuSlicer"),
                                 findMenu(window.get(), "menuHelp")};
    QStringList shortcuts;
    for (QMenu* menu : menus) {
        ASSERT_NE(menu, nullptr);
        // The menu is popped up so that it and its entries count as visible for the checks.
        menu->popup(window->mapToGlobal(QPoint(200, 60)));
        inspect(menu, menu->objectName());
        for (QAction* entry : menu->actions()) {
            if (!entry->shortcut().isEmpty())
                shortcuts << entry->shortcut().toString(QKeySequence::NativeText);
        }
        // Hidden again before the next menu opens, so only one popup is on screen at a time.
        menu->hide();
    }
    // Qt names the keys in German; the local guide is the German one.
    EXPECT_TRUE(shortcuts.contains("Strg+N")) << qPrintable(shortcuts.join(" "));
    EXPECT_TRUE(shortcuts.contains("Entf")) << qPrintable(shortcuts.join(" "));
    EXPECT_EQ(entryTexts(findMenu(window.get(), "menuHelp")),
              QStringList({"Benutzerhandbuch", "Online-Hilfe", "Nach Updates suchen", "Über"}));

    QStringList tips;
    for (QAction* button : window->findChild<QToolBar*>("mainToolBar")->actions()) {
        // Separators have no text and are skipped, so the list holds only the tool tips of real
        // buttons, in tool bar order.
        if (!button->isSeparator())
            tips << button->toolTip();
    }
    EXPECT_EQ(tips, QStringList({"Hinzufügen", "Einstellungen", "Exportieren", "Ansicht", "Verschieben", "Skalieren",
                                 "Drehen", "Objekt"}));

    const struct {
        const char* action;
        const char* name;
    } modes[] = {{"actionView", "panel_view"},
                 {"actionMove", "panel_move"},
                 {"actionScale", "panel_scale"},
                 {"actionTurn", "panel_turn"},
                 {"actionObject", "panel_object"}};
    // The loaded cube is selected before the panels are shown.
    view->scene()->selectAll();
    for (const auto& mode : modes) {
        findAction(window.get(), mode.action)->trigger();
        view->showModePanel(window->x() + 300, window->y() + 200);
        QWidget* panel = view->modePanel();
        ASSERT_NE(panel, nullptr) << mode.name;
        // The panel may show after a short delay, so the test waits up to 5 seconds before
        // inspecting it.
        ASSERT_TRUE(QTest::qWaitFor([panel] { return panel->isVisible(); }, 5000)) << mode.name;
        inspect(panel, mode.name);
        panel->hide();
    }
    // A panel's number shows with the decimal comma.
    findAction(window.get(), "actionScale")->trigger();
    view->showModePanel(window->x() + 300, window->y() + 200);
    // The first spin box in the scale panel is the one checked.
    auto* width = view->modePanel()->findChild<QAbstractSpinBox*>();
    ASSERT_NE(width, nullptr);
    // The text must be digits, a comma, digits, a space and mm: "12,50 mm" passes, "12.50 mm" does
    // not.
    EXPECT_TRUE(width->text().contains(QRegularExpression("^\\d+,\\d+ mm$"))) << qPrintable(width->text());
    view->modePanel()->hide();

    PrintProgressPanel* strip = window->printProgressPanel;
    strip->setMachineName(MachineConfigRegistry::instance()->current());
    strip->showPanel();
    const struct {
        int code;
        const char* state;
    } states[] = {{-1, "Slicen"}, {0, "Läuft"}, {1, "Pause"}, {3, "Fertig"}};
    for (const auto& state : states) {
        strip->processOnlinePrint(state.code);
        EXPECT_EQ(strip->findChild<QLabel*>("tlProgressInfo")->text(), state.state);
        strip->processOnlinePercent(40);
        // The expected text has a space before the percent sign, which "40%" lacks.
        EXPECT_EQ(strip->findChild<QProgressBar*>("progressBar")->text(), "40 %");
        // The code is shifted by one for the file name, so -1 is saved as print_strip_0.
        inspect(strip, QStringLiteral("print_strip_%1").arg(state.code + 1));
    }
}

TEST_F(GermanInterface, SlicingDialogs)
{
    openWindow();
    // A custom profile, so the settings dialog can show its custom-profile part too.
    ASSERT_TRUE(QDir().mkpath(profilesDirPath() + "Mein Profil"));
    // The profile folder contains a copy of a shipped config file, so the dialog lists it as an
    // extra profile.
    ASSERT_TRUE(QFile::copy(slicerConfigDirPath() + "vuviduvuri-standard-pla.config",
                            profilesDirPath() + "Mein Profil/vuviduvuri.config"));

    for (const char* type : {"Vorn Duo", "Vorn Solo"}) {
        MachineConfigRegistry::instance()->configFor(type);
        MachineConfigRegistry::instance()->setCurrentType(type);
        GCodeGeneratorDialog settings(0, window.get());
        settings.show();
        // The button is clicked before the tabs are read, and each tab is then made current so its
        // page is visible and its texts are collected.
        settings.findChild<QPushButton*>("pushButton_adva")->click();
        auto* tabs = settings.findChild<QTabWidget*>("advSettings");
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            inspect(&settings, QStringLiteral("settings_%1_tab%2").arg(type).arg(i));
        }
        auto* profile = settings.findChild<QComboBox*>("comboBox_Profile");
        // Exactly four profile entries are expected; index 3 is the one inspected as the custom
        // view.
        ASSERT_EQ(profile->count(), 4);
        profile->setCurrentIndex(3);
        inspect(&settings, QStringLiteral("settings_%1_custom").arg(type));
        profile->setCurrentIndex(1);
        // Saving the profile at index 1 must succeed; on failure the dialog's last error is
        // printed.
        ASSERT_TRUE(settings.saveProfile()) << qPrintable(settings.lastError());
    }
    MachineConfigRegistry::instance()->setCurrentType("Vorn Duo");

    CreateProfileDialog create(window.get());
    create.show();
    inspect(&create, "create_profile");

    // The dialog has the window as parent, so it is deleted along with the window; the test never
    // creates the file it is given.
    auto* run = new GenerateGCodeFileDialog(tree->path() + "missing.zarth", window.get());
    // The qualified call uses QDialog's show, not any show that GenerateGCodeFileDialog itself
    // declares.
    run->QDialog::show();
    inspect(run, "slicing_progress");
    // The resolution must be printed with a decimal comma, as in "0,20 mm".
    EXPECT_TRUE(run->findChild<QLabel*>("label_Reso")->text().contains(QRegularExpression("\\d,\\d+ mm")));
    run->close();

    // The dialog is given a real G-code file to point to.
    ASSERT_TRUE(tree->writeFile("job.gcode", "G1 X1 Y1\n"));
    auto* result = new PreviewInfoDialog(true, window.get());
    // The checks below expect 90.5 shown as "90,5 min" and the lengths shown as "100,0 cm" and
    // "50,0 cm", each with one decimal and a comma.
    result->setStats(90.5, 1000, 500);
    result->setGCodeFile(QFileInfo(tree->path() + "job.gcode"));
    result->show();
    inspect(result, "slicing_result");
    const QString filament = result->findChild<QLabel*>("label_Fila")->text();
    EXPECT_TRUE(filament.contains("100,0 cm") && filament.contains("3,0 g") && filament.contains("50,0 cm"))
        << qPrintable(filament);
    EXPECT_TRUE(result->findChild<QLabel*>("label_time")->text().contains("90,5 min"));
    result->close();

    MachineConfigRegistry::instance()->configFor("Vorn Solo");
    MachineConfigRegistry::instance()->setCurrentType("Vorn Solo");
    Slic3rSettings slic3r(window.get());
    slic3r.show();
    slic3r.findChild<QPushButton*>("BtnAdvanceSetting")->click();
    // Each tab is made current so its page becomes visible for the check.
    auto* tabs = slic3r.findChild<QTabWidget*>("tabWidget");
    for (int i = 0; i < tabs->count(); ++i) {
        tabs->setCurrentIndex(i);
        inspect(&slic3r, QStringLiteral("slic3r_settings_tab%1").arg(i));
    }
    EXPECT_TRUE(slic3r.findChild<QAbstractSpinBox*>("DSBLayerHeight")->text().contains(','));
    // The translated pattern names still stand for Slic3r's own values.
    auto* fill = slic3r.findChild<QComboBox*>("comboxFillPattern");
    // The shown entry is German while its item data keeps the value handed to Slic3r, so
    // translating does not change what is passed on.
    EXPECT_EQ(fill->itemText(1), "Linie");
    EXPECT_EQ(fill->itemData(1).toString(), "alignedrectilinear");

    GenerateGCodeFileDialogWithSlice3r slic3rRun(window.get(), nullptr, true);
    slic3rRun.show();
    inspect(&slic3rRun, "slic3r_slicing");
}

TEST_F(GermanInterface, ShellDialogsMessagesAndQtDialogs)
{
    openWindow();

    findAction(window.get(), "actionAbout")->trigger();
    // The action opens the dialog as a child of the window, so findChild reaches it.
    inspect(window->findChild<AboutDialog*>(), "about");

    findAction(window.get(), "actionCalibrate_Print_Size")->trigger();
    auto* calibration = window->findChild<CalibratePrintSizeDialog*>();
    inspect(calibration, "calibration");
    calibration->close();

    ASSERT_TRUE(tree->writeFile("fixed.stl", "solid x\nendsolid x\n"));
    MeshFixDialog repair(window.get());
    repair.setOutputPath(tree->path() + "fixed.stl");
    repair.show();
    // Reports a normal exit with code 0 to the dialog before it is inspected.
    repair.gprocessExist(0, QProcess::NormalExit);
    inspect(&repair, "mesh_repair");

    // No update server: the failure is told in a box, the bar is not full.
    bool updateChecked = false;
    // Armed before the action, because triggering it blocks inside the dialog's own loop until the
    // lambda closes it.
    onNextModal([this, &updateChecked](QWidget* dialog) {
        QMessageBox* box = nullptr;
        // The failure box is a child of the update dialog and may appear some time after the
        // dialog; a failed assertion here only leaves the lambda, so updateChecked stays false and
        // the check below fails.
        ASSERT_TRUE(QTest::qWaitFor([&] { return (box = dialog->findChild<QMessageBox*>()) && box->isVisible(); },
                                    10000));
        inspect(dialog, "update_check");
        inspect(box, "update_check_failed");
        EXPECT_TRUE(box->text().contains("Update-Server")) << qPrintable(box->text());
        EXPECT_LT(dialog->findChild<QProgressBar*>()->value(), 100);
        box->done(QMessageBox::Close);
        static_cast<QDialog*>(dialog)->reject();
        // Set last, so it is true only when every step above has run.
        updateChecked = true;
    });
    findAction(window.get(), "actionCheck_new_version")->trigger();
    // Proves the lambda ran and closed both windows before trigger returned.
    EXPECT_TRUE(updateChecked);

    // Neither a browser nor a viewer can be started: each says so in a box.
    const QByteArray path = qgetenv("PATH");
    // PATH then names only a folder that holds no programs, and the browser variables are cleared,
    // so neither a browser nor a viewer can be started.
    qputenv("PATH", QFile::encodeName(tree->path() + "no-programs"));
    for (const char* variable : {"BROWSER", "DEFAULT_BROWSER"})
        qunsetenv(variable);
    // Each handler is armed just before the action that opens its box.
    inspectNextModal("online_help_failed");
    findAction(window.get(), "actionHelp")->trigger();
    // The first Help entry, which the earlier test expects to be the user guide.
    QAction* guide = findMenu(window.get(), "menuHelp")->actions().first();
    inspectNextModal("user_guide_failed");
    guide->trigger();
    // PATH is put back; the browser variables stay unset.
    qputenv("PATH", path);

    inspectNextModal("mesh_fix_nothing_selected");
    // With nothing selected, mesh repair answers with a box instead of starting.
    view->scene()->deselectAll();
    findAction(window.get(), "actionMesh_fix")->trigger();

    // Switching the slicer name before opening the settings brings up the change-slicer box; the
    // name is set back right after.
    SlicerRegistry::instance()->setCurrentName("slic3r");
    inspectNextModal("change_slicer");
    findAction(window.get(), "actionSetting")->trigger();
    SlicerRegistry::instance()->setCurrentName("zazirizaza");

    // Qt's own dialogs: the file dialogs and the Yes and No of the close question.
    inspectNextModal("open_file_dialog");
    findAction(window.get(), "actionAdd_2")->trigger();
    inspectNextModal("save_file_dialog");
    findAction(window.get(), "actionSave")->trigger();
    QStringList buttons;
    // The close question is handled here, not by inspectNextModal, so its button texts can be
    // collected and No clicked.
    onNextModal([this, &buttons](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        inspect(box, "close_question");
        for (QAbstractButton* button : box->buttons())
            buttons << plain(button->text());
        box->button(QMessageBox::No)->click();
    });
    // Closing the window asks the question; answering No keeps the window open, which the last
    // checks rely on.
    window->close();
    // Sorted so that the order Qt lays the buttons out in does not matter.
    buttons.sort();
    EXPECT_EQ(buttons, QStringList({"Ja", "Nein"}));
    EXPECT_TRUE(window->isVisible());

    // "Look in:" is in Qt's English list; finding its German form among the collected texts shows
    // the file dialog really came up translated.
    EXPECT_TRUE(seen.contains("Suchen in:")) << qPrintable(seen.join(" | "));
}
