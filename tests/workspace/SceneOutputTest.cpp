/*
 * Checks how the scene writes its models out. It covers binary STL exports read back from every
 * kind of fixture, exports that follow a model's move, turn and scale, and saving the selection or
 * all models without touching the old file when a write fails. It also covers the private
 * temporary STL files, the per-extruder lists and the bundle packed by an external tool. The
 * bundle tests write a shell script at the tool's path in the tree, so the script's arguments,
 * output and exit status are under each test's control. Written files are read back with
 * readStlFacets and compared with sameFacets against the facets that went in.
 */
#include "Folders.h"
#include "PrivateTemp.h"
#include "TolvexNode.h"
#include "WorkspaceTestSupport.h"

#include <QFileInfo>
#include <QKeyEvent>

#include <csignal>
#include <sys/resource.h>

using namespace irr;

namespace {

// Returns the facets as the exported file should hold them. Each corner is X-negated into the
// scene frame, transformed by m and X-negated back. For a plain translation by (10, 0, 0), the
// corner (1, 0, 0) becomes (-1, 0, 0), then (9, 0, 0), then (-9, 0, 0). The facets are taken by
// value, so the caller's vector is left as it was.
std::vector<Facet> mirrored(std::vector<Facet> facets, const core::matrix4& m)
{
    // S M S with S = diag(-1, 1, 1): the scene's transform seen in the file's frame.
    for (Facet& f : facets)
        for (vector3df& v : f) {
            // The transformVect call changes p in place, so p has to be a separate vector from v.
            vector3df p(-v.X, v.Y, v.Z);
            m.transformVect(p);
            v = vector3df(-p.X, p.Y, p.Z);
        }
    return facets;
}

} // namespace

TEST_F(SceneTest, ExportedStlGivesBackEveryFixture)
{
    // The box runs from (1, 2, 3) to (11, 7, 9): 12 facets, with no side equal to another.
    const auto cube = boxFacets({1, 2, 3}, {11, 7, 9});
    const std::vector<Facet> one = {{vector3df(1, 2, 3), vector3df(4, 5, 6), vector3df(7, 8, 10)}};
    // Each case holds the fixture's file name, its bytes and the facets the export must give back.
    struct Case {
        const char* name;
        QByteArray bytes;
        std::vector<Facet> facets;
    } cases[] = {
        {"ascii.stl", asciiStl(cube), cube},
        {"binary.stl", binaryStl(cube), cube},
        {"solid.stl", binaryStl(cube, "solid header"), cube},
        {"one.stl", binaryStl(one), one},
        {"big.stl", binaryStl(stripFacets(30000)), stripFacets(30000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The scene is cleared so that each export holds only the model of this case.
        scene->clear();
        load(writeFile(c.name, c.bytes));
        const QString out = tree.path() + "out.stl";
        ASSERT_TRUE(scene->saveAllAsStl(out));
        QFile f(out);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        // A binary STL has an 80-byte header, a 4-byte facet count and 50 bytes per facet; for the
        // 12-facet cube that is 684 bytes.
        EXPECT_EQ(bytes.size(), qint64(84 + 50 * c.facets.size()));
        // The output is binary even when the input was ASCII or had a header that begins with
        // "solid".
        EXPECT_FALSE(bytes.startsWith("solid"));
        EXPECT_TRUE(sameFacets(readStlFacets(out), c.facets));
    }
    // Irrlicht's corner order survives the round trip: (7,8,10), (1,2,3), (4,5,6).
    const auto back = readStlFacets(tree.path() + "out.stl");
    // A single facet is exported on its own, so its corners can be compared by their place in the
    // file rather than as a set.
    scene->clear();
    load(writeFile("one.stl", binaryStl(one)));
    ASSERT_TRUE(scene->saveAllAsStl(tree.path() + "one-out.stl"));
    const auto oneBack = readStlFacets(tree.path() + "one-out.stl");
    ASSERT_EQ(oneBack.size(), 1u);
    EXPECT_TRUE(near3(oneBack[0][0], {7, 8, 10}));
    EXPECT_TRUE(near3(oneBack[0][1], {1, 2, 3}));
    EXPECT_TRUE(near3(oneBack[0][2], {4, 5, 6}));
}

TEST_F(SceneTest, ExportFollowsMoveTurnAndScale)
{
    const auto cube = boxFacets({1, 2, 3}, {11, 7, 9});
    TqModelNodeDecorator* m = load(writeFile("cube.stl", binaryStl(cube)));
    // This is where loading placed the model; the move below is relative to it.
    const vector3df start = m->absolutePosition();
    m->setPosition(start + vector3df(10, 20, 5));
    m->setRotation({0, 0, 90});
    m->setScale({2, 2, 2});
    ASSERT_TRUE(scene->saveAllAsStl(tree.path() + "moved.stl"));
    // The node transform in the scene frame, applied to the loaded (X-negated) mesh, whose
    // X-Y centre was moved to the node.
    core::matrix4 node = m->node()->getRelativeTransformation();
    core::matrix4 centre;
    // Translating by -start undoes the load placement before the node transform is applied. In the
    // product node * centre, the right-hand matrix acts first.
    centre.setTranslation(-start);
    EXPECT_TRUE(sameFacets(readStlFacets(tree.path() + "moved.stl"), mirrored(cube, node * centre)));
}

TEST_F(SceneTest, SavesSelectionOrAllAndKeepsTheOldFileOnFailure)
{
    // With no models, both saves fail and no file is created.
    EXPECT_FALSE(scene->saveAllAsStl(tree.path() + "none.stl"));
    EXPECT_FALSE(scene->saveSelectionAsStl(tree.path() + "none.stl"));
    EXPECT_FALSE(QFile::exists(tree.path() + "none.stl"));
    TqModelNodeDecorator* a = load(cubeFile("a.stl", {0, 0, 0}, {1, 1, 1}));
    load(cubeFile("b.stl", {5, 0, 0}, {6, 1, 1}));
    const QString out = tree.path() + "sel.stl";
    ASSERT_TRUE(scene->saveSelectionAsStl(out)); // none selected: all
    EXPECT_EQ(readStlFacets(out).size(), 24u);
    a->setSelected(true);
    // Model a is already selected, so selectAll and clearing b's flag leave a as the only model
    // whose flag is set.
    scene->selectAll();
    scene->model(1)->setSelected(false);
    // selectedCount counts two; the selection flag of b is off: only a is written.
    ASSERT_TRUE(scene->saveSelectionAsStl(out));
    EXPECT_EQ(readStlFacets(out).size(), 12u);

    // A failed write leaves the old file as it was.
    ASSERT_TRUE(scene->saveAllAsStl(out));
    // A folder with the target's name makes the write fail, just like a target inside a folder
    // that does not exist.
    QDir().mkpath(tree.path() + "asfolder.stl");
    EXPECT_FALSE(scene->saveAllAsStl(tree.path() + "asfolder.stl"));
    EXPECT_FALSE(scene->saveAllAsStl(tree.path() + "missing/out.stl"));
    // The test tree becomes read-only for the owner, so no new file can be created next to the
    // target.
    QFile::setPermissions(tree.path(), QFile::ReadOwner | QFile::ExeOwner);
    // The probe checks whether the permissions are enforced at all; a superuser can still write,
    // and then the check is skipped.
    const bool readOnlyWorks = !QFile(tree.path() + "probe").open(QIODevice::WriteOnly);
    if (readOnlyWorks) {
        EXPECT_FALSE(scene->saveAllAsStl(out));
    }
    // Write permission is restored before the file is read and the tree is cleaned up.
    QFile::setPermissions(tree.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The file still holds the 24 facets of the last save that succeeded.
    EXPECT_EQ(readStlFacets(out).size(), 24u);
    // A null mesh is refused rather than written.
    EXPECT_FALSE(scene->writeStl(nullptr, out));
}

TEST_F(SceneTest, TemporaryStlFilesAreFreshAndPrivate)
{
    TqModelNodeDecorator* m = load(cubeFile("a.stl", {0, 0, 0}, {1, 1, 1}));
    // Each call creates a new file, so two calls on the same model give two different paths.
    const QString first = m->exportStl();
    const QString second = m->exportStl();
    ASSERT_FALSE(first.isEmpty());
    ASSERT_FALSE(second.isEmpty());
    EXPECT_NE(first, second);
    for (const QString& path : {first, second}) {
        // Both files lie in the private temporary folder and their names carry the Tolvex_ prefix.
        EXPECT_TRUE(path.startsWith(privateTempDirPath()));
        EXPECT_TRUE(QFileInfo(path).fileName().startsWith("Tolvex_"));
        EXPECT_EQ(readStlFacets(path).size(), 12u);
    }
    // The folder must give no read to the group and no read or write to others.
    EXPECT_EQ(QFileInfo(privateTempDirPath()).permissions() & (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup),
              QFile::Permissions());

    // With nothing selected, the path is empty. After selectAll it is set.
    EXPECT_EQ(scene->selectedTempStl(), "");
    scene->selectAll();
    EXPECT_NE(scene->selectedTempStl(), "");
    // A Control key press through keyEvent leaves no selected temporary STL afterwards.
    QKeyEvent ctrl(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
    scene->keyEvent(&ctrl, true);
    EXPECT_EQ(scene->selectedTempStl(), "");

    load(cubeFile("b.stl", {0, 0, 0}, {1, 1, 1}))->setExtruder(0);
    load(cubeFile("c.stl", {0, 0, 0}, {1, 1, 1}));
    // Model a from the top of the test is still on the default extruder, so the right list holds a
    // and c and the left list holds only b.
    EXPECT_EQ(scene->leftExtruderStls().size(), 1);
    EXPECT_EQ(scene->rightExtruderStls().size(), 2);
}

class BundleTest : public SceneTest {
protected:
    // The script gets a shebang line and is made executable for its owner, so it runs at the
    // tool's path like a program.
    void installTool(const QByteArray& script)
    {
        const QString path = "tools/mix_tools/Win7_32/vorn_mix_tool";
        ASSERT_TRUE(tree.writeFile(path, "#!/bin/sh\n" + script));
        QFile::setPermissions(tree.path() + path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    int bundlesLeft() const
    {
        // This counts the bundle files left in the private temporary folder; failed runs must
        // leave none.
        return QDir(privateTempDirPath()).entryList({"modes_*.zarth"}, QDir::Files).size();
    }
};

TEST_F(BundleTest, NoModelsStartsNothing)
{
    // The script only creates a marker file, so the test can tell whether the tool was started at
    // all.
    installTool("touch \"" + (tree.path() + "started").toUtf8() + "\"\nexit 0\n");
    EXPECT_EQ(scene->exportBundle(), "");
    EXPECT_FALSE(QFile::exists(tree.path() + "started"));
}

TEST_F(BundleTest, AFailedToolGivesNoBundle)
{
    load(cubeFile("a.stl", {0, 0, 0}, {1, 1, 1}));
    const struct {
        QByteArray tool;
        const char* error;
    } cases[] = {
        // fails after writing, saying why
        {"for last; do :; done\necho half > \"$last\"\necho 'failed to write it' >&2\nexit 1\n",
         "the bundle tool failed with exit code 1: failed to write it"},
        {"exit 0\n", "the bundle tool wrote no bundle"}, // succeeds without output
        {"for last; do :; done\necho half > \"$last\"\nkill -9 $$\n", "the bundle tool stopped unexpectedly"},
    };
    // In every case, exportBundle returns an empty path and reports the listed error, and no
    // bundle file is left behind. The loop inside each script leaves the last argument, the output
    // path, in $last. The third script kills itself with a signal after writing.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tool.toStdString());
        installTool(c.tool);
        QString error;
        EXPECT_EQ(scene->exportBundle(&error), "");
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(bundlesLeft(), 0);
    }
}

// A model whose file cannot be written would be missing from the print without a word:
// the packing and the lists fail as a whole and say which file and why. A file-size limit
// between the two models' sizes stands in for a temporary folder that runs full.
TEST_F(BundleTest, AModelThatCannotBeWrittenFailsThePackingAndTheLists)
{
    installTool("touch \"" + (tree.path() + "started").toUtf8() + "\"\nexit 0\n");
    load(cubeFile("small.stl", {0, 0, 0}, {1, 1, 1}));
    load(writeFile("big.stl", binaryStl(stripFacets(2000))));
    // The files counted here show that the failed calls remove what they wrote.
    const int filesBefore = QDir(privateTempDirPath()).entryList(QDir::Files).size();

    rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // SIGXFSZ is ignored so that a write past the limit fails with an error instead of ending the
    // test process.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old;
    limit.rlim_cur = 20000; // the cube's 684 bytes fit, the strip's 100,084 do not
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    QString packing;
    const QString bundle = scene->exportBundle(&packing);
    QString listing;
    const QStringList right = scene->rightExtruderStls(&listing);
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);

    EXPECT_EQ(bundle, QString());
    EXPECT_TRUE(right.isEmpty());
    for (const QString& error : {packing, listing}) {
        // The error names the temporary file that could not be written, followed by the system's
        // message.
        EXPECT_TRUE(error.startsWith(privateTempDirPath() + "Tolvex_")) << error.toStdString();
        EXPECT_TRUE(error.endsWith(".stl: File too large")) << error.toStdString();
    }
    // The tool is never started when a model's file cannot be written.
    EXPECT_FALSE(QFile::exists(tree.path() + "started"));
    // What the failed calls wrote is gone again.
    EXPECT_EQ(QDir(privateTempDirPath()).entryList(QDir::Files).size(), filesBefore);
}

TEST_F(BundleTest, PassesOneFlagAndPathPerModelThenTheOutput)
{
    const QString log = tree.path() + "args.txt";
    // The script logs each argument on its own line, then writes to its last argument so the
    // export sees an output file.
    installTool("printf '%s\\n' \"$@\" > \"" + log.toUtf8() + "\"\nfor last; do :; done\necho bundle > \"$last\"\n");
    load(cubeFile("a.stl", {0, 0, 0}, {1, 1, 1}))->setExtruder(0);
    load(cubeFile("b.stl", {0, 0, 0}, {1, 1, 1}));
    load(cubeFile("c.stl", {0, 0, 0}, {1, 1, 1}))->setExtruder(0);
    const QString bundle = scene->exportBundle();
    ASSERT_FALSE(bundle.isEmpty());
    EXPECT_TRUE(QFileInfo(bundle).fileName().startsWith("modes_"));
    EXPECT_TRUE(bundle.startsWith(privateTempDirPath()));
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList args = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    // Three models give a flag and a path each, plus the output path: 7 arguments.
    ASSERT_EQ(args.size(), 7);
    // Extruder 0 gives -l and the default extruder gives -r, in the order the models were loaded.
    EXPECT_EQ(args[0], "-l");
    EXPECT_EQ(args[2], "-r");
    EXPECT_EQ(args[4], "-l");
    EXPECT_EQ(args[6], bundle);
    // The path after the first flag is a readable STL holding the cube's 12 facets.
    EXPECT_EQ(readStlFacets(args[1]).size(), 12u);
}
