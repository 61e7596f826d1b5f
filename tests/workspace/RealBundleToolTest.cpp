// The plate bundle through the real bundle tool, staged in the application folder.
#include "MeshTools.h"
#include "StlMeshLoader.h"
#include "WorkspaceTestSupport.h"

#include <QProcess>

using namespace irr;

namespace {

// Starts the built tool from the application folder and returns its standard output. A run that
// takes longer than 30 seconds or exits non-zero fails the test, and the tool's standard error is
// shown with the failure.
QByteArray runTool(const QStringList& arguments)
{
    QProcess tool;
    tool.start(TempAppTree::builtAppDir() + "fabrikor_zarth_tool", arguments);
    EXPECT_TRUE(tool.waitForFinished(30000));
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    return tool.readAllStandardOutput();
}

} // namespace

TEST_F(SceneTest, RealToolPacksThePlateByExtruder)
{
    // The bundle step needs the mix tools part copied into the test tree before any bundle is
    // packed.
    ASSERT_TRUE(tree.copyPart("tools/mix_tools"));
    load(cubeFile("left1.stl", {-60, 0, 0}, {-50, 10, 10}))->setExtruder(0);
    load(cubeFile("right.stl", {0, 0, 0}, {10, 10, 10}));
    load(cubeFile("left2.stl", {50, 0, 0}, {60, 10, 20}))->setExtruder(0);
    const QString bundle = scene->exportBundle();
    ASSERT_FALSE(bundle.isEmpty());
    // The two models set to extruder 0 are listed as left, and the model left on its default
    // extruder is listed as right.
    EXPECT_EQ(runTool({"--list-extruders", bundle}).trimmed(), "left, right");

    const QString left = tree.path() + "left.stl";
    // The tool writes only the left models' facets to this file; two cubes of 12 triangles each
    // give the 24 checked below.
    runTool({"--extract-left", left, bundle});
    scene::SAnimatedMesh* mesh = StlMeshLoader::readFile(left);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(MeshTools::triangleCount(mesh->getMesh(0)), 24u);
    // Every vertex belongs to a left model (the loader negates X again).
    const scene::IMeshBuffer* b = mesh->getMesh(0)->getMeshBuffer(0);
    for (u32 i = 0; i < b->getVertexCount(); ++i) {
        // Each X must lie inside the span of one of the two left cubes, allowing 0.001 for float
        // rounding.
        const float x = -b->getPosition(i).X;
        EXPECT_TRUE((x >= -60.001f && x <= -49.999f) || (x >= 49.999f && x <= 60.001f)) << x;
    }
    mesh->drop();
}
