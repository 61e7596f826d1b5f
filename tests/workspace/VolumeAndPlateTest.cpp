/*
 * Tests how the build volume node follows the machine type set on the scene, which side it flags
 * when a model's vertices leave the volume, and the plate commands (lay flat, drop, centre, reset,
 * scale to fit). Every test uses the SceneTest fixture's scene with its load, cubeFile, machine
 * and near3 helpers. A volume of 200x100x150 spans X -100..100, Y -50..50 and Z 0..150, so a
 * 10-unit cube placed at X 97 reaches 102 and crosses +X. The warning face is recomputed when the
 * scene renders, so each check follows a render.
 */
#include "TolvexNode.h"
#include "WorkspaceTestSupport.h"

using namespace irr;

TEST_F(SceneTest, BuildVolumeFollowsTheMachineType)
{
    TolvexNode* volume = scene->buildVolume();
    ASSERT_NE(volume, nullptr);
    // The volume node carries id 2222 whether or not a machine type is set.
    EXPECT_EQ(volume->getID(), 2222);
    // No machine type: placeholder box, zero sizes, no plate and no warning plane.
    EXPECT_FALSE(volume->hasMachineType());
    // Without a machine the box is a placeholder reaching -1 on each axis.
    EXPECT_TRUE(near3(volume->getBoundingBox().MinEdge, {-1, -1, -1}));
    EXPECT_EQ(volume->volumeWidth(), 0);
    EXPECT_EQ(volume->platformNode(), nullptr);
    // The request is kept although no plane can be built yet; it is checked again once a machine
    // is set.
    volume->showWarningFace(FacePlusX);
    EXPECT_EQ(volume->warningNode(), nullptr);
    // Passing a null machine leaves the volume untyped instead of failing.
    scene->setMachine(nullptr);
    EXPECT_FALSE(volume->hasMachineType());

    MachineConfig* small = machine(200, 100, 150);
    ASSERT_NE(small, nullptr);
    scene->setMachine(small);
    // The box is centred in X and Y with its floor at Z 0: 200/2 = 100 and 100/2 = 50.
    EXPECT_TRUE(near3(volume->getBoundingBox().MinEdge, {-100, -50, 0}));
    EXPECT_TRUE(near3(volume->getBoundingBox().MaxEdge, {100, 50, 150}));
    // The face asked for before is shown once there is a volume.
    ASSERT_NE(volume->warningNode(), nullptr);
    // The +X plane sits at the middle of that side: X 100, Y 0 and Z 150/2 = 75.
    EXPECT_TRUE(near3(volume->warningNode()->getPosition(), {100, 0, 75}));

    scene::ISceneNode* plate = volume->platformNode();
    scene->setMachine(small);
    EXPECT_EQ(volume->platformNode(), plate); // the same type rebuilds nothing

    MachineConfig* large = machine(300, 200, 250);
    scene->setMachine(large);
    EXPECT_NE(volume->platformNode(), nullptr);
    ASSERT_NE(volume->warningNode(), nullptr);
    // The face chosen before stays +X and moves to the new side: 300/2 = 150, 250/2 = 125.
    EXPECT_TRUE(near3(volume->warningNode()->getPosition(), {150, 0, 125}));
    // FaceNone removes the plane node.
    volume->showWarningFace(FaceNone);
    EXPECT_EQ(volume->warningNode(), nullptr);
}

TEST_F(SceneTest, WarningFaceNamesTheSideAModelCrosses)
{
    scene->setMachine(machine(200, 100, 150));
    TolvexNode* volume = scene->buildVolume();
    TqModelNodeDecorator* m = load(cubeFile("cube.stl", {-5, -5, 0}, {5, 5, 10}));
    // The cube spans ±5 around its position in X and Y and 0..10 above it, so X 97 reaches 102 >
    // 100, Y 47 reaches 52 > 50, Z -2 dips under the plate and Z 145 reaches 155 > 150.
    struct Case {
        vector3df position;
        int face;
    } cases[] = {
        {{0, 0, 0}, FaceNone},     {{97, 0, 0}, FacePlusX},   {{-97, 0, 0}, FaceMinusX},
        {{0, 47, 0}, FacePlusY},   {{0, -47, 0}, FaceMinusY}, {{0, 0, -2}, FaceBottom},
        {{0, 0, 145}, FaceTop},    {{97, 47, 0}, FacePlusX},  // two sides: X is tested first
        {{-97, 0, -3}, FaceMinusX}, {{0, -47, 145}, FaceMinusY}, {{0, 0, 0}, FaceNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.face);
        m->setPosition(c.position);
        // The face is only updated by a render, so each case renders before reading it.
        scene->render();
        EXPECT_EQ(volume->warningFace(), c.face);
        EXPECT_EQ(volume->warningNode() != nullptr, c.face != FaceNone);
    }
    // Deleting the last model while a face shows clears it.
    m->setPosition({97, 0, 0});
    scene->render();
    EXPECT_EQ(volume->warningFace(), FacePlusX);
    // Selecting and deleting every model removes the one that crossed; the render after it must
    // clear the face.
    scene->selectAll();
    scene->deleteSelected();
    scene->render();
    EXPECT_EQ(volume->warningFace(), FaceNone);
    // A new model at the same place is checked again, not hidden by the cached boxes.
    load(cubeFile("cube.stl", {-5, -5, 0}, {5, 5, 10}))->setPosition({97, 0, 0});
    scene->render();
    EXPECT_EQ(volume->warningFace(), FacePlusX);
}

TEST_F(SceneTest, TurnedModelsCheckTheirVerticesNotTheLooseBox)
{
    scene->setMachine(machine(200, 100, 150));
    TqModelNodeDecorator* m = load(cubeFile("cube.stl", {-40, -5, 0}, {40, 5, 10}));
    // Turned 45 degrees the loose box would reach past Y = 50 though the vertices stay inside.
    m->setRotation({0, 0, 45});
    scene->render();
    // The bar's corners at (±40, ±5) turned 45 degrees reach at most (40 + 5)/√2 ≈ 31.8 in Y,
    // inside the 50 limit.
    EXPECT_LE(m->worldBox().MaxEdge.Y, 50);
    // worldBox comes from the turned vertices; the node's transformed box must be no smaller,
    // within 1e-3.
    EXPECT_GT(m->node()->getTransformedBoundingBox().MaxEdge.Y, m->worldBox().MaxEdge.Y - 1e-3f);
    EXPECT_EQ(scene->buildVolume()->warningFace(), FaceNone);
}

TEST_F(SceneTest, LayFlatAndDropPutTheLowestVertexOnThePlate)
{
    TqModelNodeDecorator* m = load(cubeFile("cube.stl", {-10, -20, 0}, {10, 20, 30}));
    scene->selectAll();
    m->setPosition({0, 0, 40});
    m->setRotation({30, 100, 15});
    scene->layFlatSelected();
    // Lay flat is expected to keep the Z turn of 15 and end with a lowest vertex at Z 0.
    EXPECT_TRUE(near3(m->rotation(), {0, 90, 15}, 1e-3f));
    EXPECT_NEAR(m->worldBox().MinEdge.Z, 0, 1e-4);

    m->setRotation({30, 0, 0});
    m->setPosition({0, 0, 25});
    // Dropping only moves in Z: the 30 degree X turn is left as it was.
    scene->placeSelectedOnPlatform();
    EXPECT_NEAR(m->worldBox().MinEdge.Z, 0, 1e-4);
    EXPECT_TRUE(near3(m->rotation(), {30, 0, 0}));

    m->setRotation({0, 0, 0});
    m->setPosition({33, -12, 4});
    scene->centerSelected();
    // Multiplying by (1, 1, 0) drops Z, so only the X-Y centre is compared with the origin.
    EXPECT_TRUE(near3(m->worldBox().getCenter() * vector3df(1, 1, 0), {0, 0, 0}));
    EXPECT_FLOAT_EQ(m->absolutePosition().Z, 4);
    // Resetting the position puts the node back at the origin, Z included.
    scene->resetSelectedPosition();
    EXPECT_TRUE(near3(m->absolutePosition(), {0, 0, 0}));
    m->setScale({2, 3, 4});
    scene->resetSelectedScale();
    EXPECT_TRUE(near3(m->scale(), {1, 1, 1}));
}

TEST_F(SceneTest, ScaleToFitSettlesAndStaysFinite)
{
    TqModelNodeDecorator* cube = load(cubeFile("cube.stl", {0, 0, 0}, {10, 10, 10}));
    scene->selectAll();
    scene->scaleSelectedToFit(); // no machine type: nothing
    EXPECT_TRUE(near3(cube->scale(), {1, 1, 1}));

    scene->setMachine(machine(200, 100, 150));
    scene->scaleSelectedToFit();
    // The 10-unit cube fits by its tightest axis: 100/10 = 10 in Y, so Y fills 100 while X becomes
    // 100 ≤ 200.
    EXPECT_NEAR(cube->scale().X, 10, 1e-3);
    EXPECT_NEAR(cube->size().Y, 100, 1e-2);

    // A start the repetition cannot settle from still gives the fitting scale.
    cube->setScale({3, 3, 3});
    // From scale 3 the result must still be 2/10 = 0.2 on every axis.
    cube->scaleToFit(2, 2, 2);
    EXPECT_NEAR(cube->scale().X, 0.2, 1e-3);
    EXPECT_NEAR(cube->scale().Z, 0.2, 1e-3);

    // The triangle is 10 by 20 with no height, so the Z ratio 150/0 must not reach the scale; Y
    // limits it at 100/20 = 5.
    const std::vector<Facet> flat = {{vector3df(0, 0, 0), vector3df(10, 0, 0), vector3df(0, 20, 0)}};
    TqModelNodeDecorator* sheet = load(writeFile("flat.stl", binaryStl(flat)));
    sheet->scaleToFit(200, 100, 150);
    const vector3df s = sheet->scale();
    EXPECT_TRUE(std::isfinite(s.X) && std::isfinite(s.Y) && std::isfinite(s.Z));
    EXPECT_NEAR(sheet->size().Y, 100, 1e-2);
}
