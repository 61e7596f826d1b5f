/*
 * Tests the geometry helpers of TqModelNodeDecorator, namely snapAngle's rounding to quarter turns
 * and the arc mesh built by buildArcBuffer. It also tests which arrows and labels the Move, Scale
 * and Turn overlays produce for a selected model after a render.
 */
#include "WorkspaceTestSupport.h"

#include <cmath>

using namespace irr;

TEST(SnapAngle, SnapsToQuarterTurnsKeepingTheSign)
{
    // Rounds to the nearest multiple of 90. An exact half, such as 45, 135 or 315, rounds toward
    // zero, while 45.5 already gives 90. Negative input gives negative multiples, so -200 gives
    // -180 and -30 gives 0. Values above 360 wrap, so 400 gives 0, while 360 itself is kept.
    const std::pair<float, float> cases[] = {{0, 0},     {45, 0},     {45.5f, 90}, {100, 90},   {135, 90},
                                             {136, 180}, {-200, -180}, {225, 180}, {300, 270},  {315, 270},
                                             {316, 360}, {360, 360},  {400, 0},    {-100, -90}, {-30, 0}};
    for (const auto& [in, out] : cases)
        EXPECT_FLOAT_EQ(snapAngle(in), out) << in;
}

TEST(ArcBuffer, RunsFromTheCentreAlongTheArc)
{
    struct Case {
        int degrees;
        u32 vertices;
        float endAngle; // degrees of the last vertex
    } cases[] = {{0, 3, 1}, {1, 3, 1}, {-30, 32, -30}, {360, 362, 360}};
    const vector3df centre(5, -3, 7);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degrees);
        scene::SMeshBuffer* b =
            TqModelNodeDecorator::buildArcBuffer(360, 10, video::SColor(0xFFFFFFFF), centre, c.degrees);
        ASSERT_EQ(b->getVertexCount(), c.vertices);
        ASSERT_EQ(b->getIndexCount(), c.vertices);
        // Vertex 0 is the centre, but placed at Z = 0: the centre's Z of 7 is dropped.
        EXPECT_TRUE(near3(b->Vertices[0].Pos, {5, -3, 0}));
        EXPECT_EQ(b->Indices[0], 0);
        EXPECT_EQ(b->Indices[1], c.vertices - 1);
        EXPECT_EQ(b->Indices[c.vertices - 1], 1);
        // Index 1 points at the arc's start (0 degrees), the last index at its end.
        const vector3df start = b->Vertices[b->Indices[1]].Pos;
        // The arc starts at 0 degrees, one radius of 10 along +X from the centre: (15, -3, 0).
        EXPECT_TRUE(near3(start, {15, -3, 0}));
        const vector3df end = b->Vertices[b->Indices[c.vertices - 1]].Pos;
        const double a = c.endAngle * core::DEGTORAD64;
        EXPECT_TRUE(near3(end, {float(5 + 10 * std::cos(a)), float(-3 + 10 * std::sin(a)), 0}));
        EXPECT_TRUE(near3(b->Vertices[1].Normal, {0, 0, 1}));
        // Releases the buffer's reference. The helper returns a buffer that the caller must drop.
        b->drop();
    }
}

TEST_F(SceneTest, MoveOverlayShowsOnlyTheArrowsOfNonZeroAxes)
{
    TqModelNodeDecorator* m = load(cubeFile("a.stl", {-5, -5, 0}, {5, 5, 5}));
    settle();
    scene->setMode(WorkspaceMode::Move);
    click(screenOf(m));
    ASSERT_TRUE(m->isSelected());
    // Only X is non-zero, so only the X arrow exists. Its label reads -10.0 because the overlay
    // shows X with its sign flipped.
    m->setPosition({10, 0, 0});
    scene->render();
    ASSERT_NE(m->arrow(0), nullptr);
    EXPECT_EQ(m->arrow(1), nullptr);
    EXPECT_EQ(m->arrow(2), nullptr);
    // With X at 10, the X arrow's Y scale is 0.1.
    EXPECT_TRUE(near3(m->arrow(0)->getScale(), {1, 0.1f, 1}));
    EXPECT_EQ(m->drawnLabels(), QStringList{"-10.0"});
    // Back at the origin, every axis is zero, so no arrow and no label is drawn.
    m->setPosition({0, 0, 0});
    scene->render();
    EXPECT_EQ(m->arrow(0), nullptr);
    EXPECT_TRUE(m->drawnLabels().isEmpty());
    m->setPosition({-2.5f, 4, 6});
    scene->render();
    // Labels are written with one decimal, and X is negated, so -2.5 reads 2.5.
    EXPECT_EQ(m->drawnLabels(), (QStringList{"2.5", "4.0", "6.0"}));
    // Not selected: the arrows go.
    scene->deselectAll();
    scene->render();
    EXPECT_EQ(m->arrow(1), nullptr);
}

TEST_F(SceneTest, ScaleAndTurnOverlaysLabelSizeAndAngle)
{
    TqModelNodeDecorator* m = load(cubeFile("a.stl", {0, 0, 0}, {10, 20, 30}));
    scene->selectAll();
    m->setOverlayMode(WorkspaceMode::Scale);
    scene->render();
    // The Scale overlay labels the model's size on each axis, 10 × 20 × 30.
    EXPECT_EQ(m->drawnLabels(), (QStringList{"10.0", "20.0", "30.0"}));
    m->setOverlayMode(WorkspaceMode::Turn);
    scene->render();
    EXPECT_TRUE(m->drawnLabels().isEmpty()); // no turn, no arc
    m->setRotation({0, 0, 720});
    scene->render();
    // A rotation of 720 is labelled and drawn as 360.00°, so the arc gets 362 vertices, as for 360
    // in the arc buffer test.
    EXPECT_EQ(m->drawnLabels(), QStringList{QString("360.00 ") + QChar(0xB0)});
    ASSERT_NE(m->arcBuffer(), nullptr);
    EXPECT_EQ(m->arcBuffer()->getVertexCount(), 362u);
    m->setRotation({0, 0, -30.6f});
    scene->render();
    // A rotation of -30.6 gives an arc of 30 whole degrees, so 32 vertices.
    EXPECT_EQ(m->arcBuffer()->getVertexCount(), 32u);
}
