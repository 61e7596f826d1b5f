#include "ShellTestSupport.h"

#include "MachineConfigRegistry.h"
#include "Slice3rConfig.h"
#include "SlicerRegistry.h"

#include <QDir>
#include <QSettings>

// The images live in a static library; register them once for the whole program.
static int registerImages()
{
    Q_INIT_RESOURCE(images);
    return 1;
}
static const int resourcesRegistered = registerImages();

void ShellTest::SetUp()
{
    (void)resourcesRegistered;
    QSettings().clear();
    useTree({});
}

void ShellTest::TearDown()
{
    tree.reset();
    QSettings().clear();
}

void ShellTest::useTree(const QStringList& parts)
{
    tree.reset();
    tree = std::make_unique<TempAppTree>(parts);
    MachineConfigRegistry::replaceInstanceForTesting();
    // Its entries point at the machine types just replaced and at the old tree's ini files.
    Slice3rConfigRegistry::replaceInstanceForTesting();
    SlicerRegistry::replaceInstanceForTesting();
}

void ShellTest::makeFolders(const QStringList& relative)
{
    for (const QString& folder : relative)
        ASSERT_TRUE(QDir().mkpath(tree->path() + folder)) << qPrintable(folder);
}

std::unique_ptr<TestWindow> ShellTest::makeWindow()
{
    return std::make_unique<TestWindow>();
}

QAction* findAction(QObject* root, const QString& name)
{
    return root->findChild<QAction*>(name);
}

QMenu* findMenu(QObject* root, const QString& name)
{
    return root->findChild<QMenu*>(name);
}

QStringList entryTexts(const QMenu* menu)
{
    QStringList texts;
    for (const QAction* action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("|") : action->text());
    return texts;
}
