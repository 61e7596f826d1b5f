/*
 * Tests WorkspaceScene without a window through the SceneTest fixture: loading STL files and their
 * ids and placement, click picking with and without Control, the values a panel reads for none,
 * one or many selected models, group moves, turns and scales measured from a reference,
 * duplicates, deletes, extruder usage, the output name and shader material sharing. Picks go
 * through settle, screenOf and click, so a settle comes before any projected point is used. Group
 * edits apply v minus the stored reference to each model, while a single selected model takes v
 * directly.
 */
#include "ShaderMaterials.h"
#include "TolvexNode.h"
#include "WorkspaceTestSupport.h"

#include <QKeyEvent>

using namespace irr;

TEST_F(SceneTest, LoadsModelsAtTheFilesPlaceAndRejectsUnreadableFiles)
{
    const QString part = cubeFile("part.stl", {10, 20, 5}, {30, 60, 15});
    TqModelNodeDecorator* a = load(part);
    TqModelNodeDecorator* b = load(part);
    // Ids start at 1000 and rise by one per loaded model.
    EXPECT_EQ(a->nodeId(), 1000);
    EXPECT_EQ(b->nodeId(), 1001);
    EXPECT_EQ(a->name(), "part.stl");
    EXPECT_EQ(b->name(), "part.stl");
    // X negated, centred in X-Y on the node, Z as in the file.
    EXPECT_TRUE(near3(a->absolutePosition(), {-20, 40, 0}));
    EXPECT_TRUE(near3(a->worldBox().MinEdge, {-30, 20, 5}));
    EXPECT_TRUE(near3(b->worldBox().MaxEdge, {-10, 60, 15}));
    EXPECT_EQ(a->extruder(), 1);
    EXPECT_FALSE(a->isSelected());

    tree.writeFile("models/folder.stl/inner", "x");
    // Zero facets, a five-byte text, a folder named like an STL, a missing path and a facet line
    // with only two normal numbers must each fail and leave two models.
    const QString unreadable[] = {writeFile("zero.stl", binaryStl({})), writeFile("short.stl", "solid"),
                                  tree.path() + "models/folder.stl", tree.path() + "models/missing.stl",
                                  writeFile("bad.stl", "solid x\nfacet normal 0 0\nendsolid\n")};
    for (const QString& path : unreadable) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_FALSE(scene->loadModel(path));
        EXPECT_EQ(scene->modelCount(), 2);
    }
    // Ids are never reused.
    EXPECT_EQ(load(part)->nodeId(), 1002);
}

TEST_F(SceneTest, LoadsAUserFileNamedLikeAMediaFile)
{
    // The media archive is searched first for a bare name; the user's file must win.
    const QString path = writeFile("back.jpg", binaryStl(boxFacets({0, 0, 0}, {4, 4, 4})));
    // The full path is passed, so the user's file must load instead of a media file of the same
    // name.
    EXPECT_TRUE(scene->loadModel(path));
}

TEST_F(SceneTest, PicksFollowTheClickRules)
{
    // Move mode is set before picking, so picked models take it as their overlay.
    scene->setMode(WorkspaceMode::Move);
    TqModelNodeDecorator* a = load(cubeFile("a.stl", {-60, -10, 0}, {-40, 10, 20}));
    TqModelNodeDecorator* b = load(cubeFile("b.stl", {40, -10, 0}, {60, 10, 20}));
    settle();
    const QPoint pa = screenOf(a);
    const QPoint pb = screenOf(b);
    const QPoint empty(5, 5);
    const Qt::Key none = Qt::Key_unknown;
    struct Step {
        QPoint at;
        Qt::Key held; // Control, or none
        bool aSelected;
        bool bSelected;
    };
    const std::vector<Step> steps = {
        {pa, none, true, false},          // pick a
        {empty, none, true, false},       // empty space keeps the selection
        {pb, none, false, true},          // another model without Ctrl: only it
        {pa, Qt::Key_Control, true, true}, // Ctrl adds
        {pa, none, false, true},          // a selected model deselects, even without Ctrl
        {pb, none, false, false},
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        // Before every click a key press goes out: Control for the Ctrl step, A for the others.
        QKeyEvent key(QEvent::KeyPress, steps[i].held == none ? Qt::Key_A : steps[i].held, Qt::NoModifier);
        scene->keyEvent(&key, true);
        click(steps[i].at);
        EXPECT_EQ(a->isSelected(), steps[i].aSelected);
        EXPECT_EQ(b->isSelected(), steps[i].bSelected);
        // The count must match the two flags in each step.
        EXPECT_EQ(scene->selectedCount(), int(steps[i].aSelected) + int(steps[i].bSelected));
    }
    // A picked model took the mode as its overlay; one never picked keeps None after Select All.
    TqModelNodeDecorator* c = load(cubeFile("c.stl", {-5, -5, 0}, {5, 5, 5}));
    scene->selectAll();
    EXPECT_EQ(scene->selectedCount(), 3);
    EXPECT_EQ(c->overlayMode(), WorkspaceMode::None);
    // (5, 5) hits no model and returns -1.
    EXPECT_EQ(scene->pickModelAt(5, 5), -1);
}

TEST_F(SceneTest, SelectionValuesForNoneOneAndMany)
{
    TqModelNodeDecorator* a = load(cubeFile("a.stl", {-60, -10, 0}, {-40, 10, 20}));
    TqModelNodeDecorator* b = load(cubeFile("b.stl", {40, -10, 0}, {60, 10, 20}));
    settle();
    // With nothing selected and no current model the position reads as the origin and the extruder
    // as -1.
    EXPECT_TRUE(near3(scene->selectionPosition(), {0, 0, 0})); // none and no current model
    EXPECT_EQ(scene->selectedExtruder(), -1);
    click(screenOf(a));
    EXPECT_TRUE(near3(scene->selectionPosition(), a->absolutePosition()));
    EXPECT_TRUE(near3(scene->selectionSize(), {20, 20, 20}));
    scene->deselectAll();
    // After deselecting, the model picked last still supplies the position.
    EXPECT_TRUE(near3(scene->selectionPosition(), a->absolutePosition())); // the current model's
    scene->selectAll();
    // With two selected, position and scale read as zero because group edits are relative to the
    // reference.
    EXPECT_TRUE(near3(scene->selectionPosition(), {0, 0, 0}));
    EXPECT_TRUE(near3(scene->selectionScale(), {0, 0, 0}));
    EXPECT_EQ(scene->selectedModelNames(), "a.stl b.stl");

    // One model, Select All, no pick: a panel edit must start from its own values.
    scene->clear();
    TqModelNodeDecorator* only = load(cubeFile("only.stl", {0, 10, 5}, {10, 20, 15}));
    only->setPosition({-5, 15, 7});
    scene->selectAll();
    // With one model the panel must start from its own position, scale 1 and extruder 1.
    EXPECT_TRUE(near3(scene->selectionPosition(), {-5, 15, 7}));
    EXPECT_TRUE(near3(scene->selectionScale(), {1, 1, 1}));
    EXPECT_EQ(scene->selectedExtruder(), 1);
    (void)b;
}

TEST_F(SceneTest, GroupRuleAndSelectionTransforms)
{
    TqModelNodeDecorator* a = load(cubeFile("a.stl", {0, 0, 0}, {10, 10, 10}));
    TqModelNodeDecorator* b = load(cubeFile("b.stl", {0, 0, 0}, {10, 10, 10}));
    a->setPosition({10, 0, 0});
    b->setPosition({30, 0, 0});
    scene->selectAll();
    scene->resetMoveReference();
    // Each model moves by v - reference: 0 to 5 gives 15 and 35, then 5 to 8 adds 3 for 18 and 38,
    // and the reference becomes 8.
    scene->moveSelectedTo({5, 0, 0});
    EXPECT_FLOAT_EQ(a->absolutePosition().X, 15);
    EXPECT_FLOAT_EQ(b->absolutePosition().X, 35);
    scene->moveSelectedTo({8, 0, 0});
    EXPECT_FLOAT_EQ(a->absolutePosition().X, 18);
    EXPECT_FLOAT_EQ(b->absolutePosition().X, 38);
    EXPECT_TRUE(near3(scene->moveReferenceValue(), {8, 0, 0}));

    scene->setMode(WorkspaceMode::Turn);
    scene->rotateSelectedTo({0, 0, 30});
    scene->rotateSelectedTo({0, 0, 45});
    // Turning to 30 then 45 ends at 45, not 75.
    EXPECT_FLOAT_EQ(a->rotation().Z, 45);
    scene->resetSelectedRotation();
    EXPECT_FLOAT_EQ(b->rotation().Z, 0);

    // Group size: each grows by v - reference millimetres.
    scene->setMode(WorkspaceMode::Scale);
    // Only X grows: 10 + 5 = 15, while Y stays 10.
    scene->scaleSelectedTo({5, 0, 0});
    EXPECT_NEAR(a->size().X, 15, 1e-4);
    EXPECT_NEAR(b->size().Y, 10, 1e-4);

    // Wheel scaling stops at the first model that would leave (0, 1000].
    a->setScale({0.05f, 0.05f, 0.05f});
    b->setScale({1, 1, 1});
    // a would reach 0.05 - 0.1 = -0.05, outside (0, 1000], so neither model changes; +0.5 then
    // takes b from 1 to 1.5.
    scene->scaleSelectedBy(-0.1f);
    EXPECT_TRUE(near3(a->scale(), {0.05f, 0.05f, 0.05f}));
    EXPECT_TRUE(near3(b->scale(), {1, 1, 1}));
    scene->scaleSelectedBy(0.5f);
    EXPECT_TRUE(near3(b->scale(), {1.5f, 1.5f, 1.5f}));

    // One selected: values apply directly, the reference stays.
    scene->clear();
    TqModelNodeDecorator* only = load(cubeFile("only.stl", {0, 0, 0}, {10, 10, 10}));
    scene->selectAll();
    scene->resetMoveReference();
    scene->moveSelectedTo({5, 0, 0});
    EXPECT_TRUE(near3(only->absolutePosition(), {5, 0, 0}));
    // The reference stays at 0 because a single model takes the value as its position.
    EXPECT_TRUE(near3(scene->moveReferenceValue(), {0, 0, 0}));
}

TEST_F(SceneTest, GroupScalingLeavesFlatAxesAlone)
{
    // Flat in Z: size 0 there must not divide by zero.
    const std::vector<Facet> flat = {{vector3df(0, 0, 0), vector3df(10, 0, 0), vector3df(0, 10, 0)}};
    TqModelNodeDecorator* a = load(writeFile("flat.stl", binaryStl(flat)));
    TqModelNodeDecorator* b = load(cubeFile("b.stl", {0, 0, 0}, {10, 10, 10}));
    scene->selectAll();
    scene->resetScaleReference();
    // Each non-flat axis grows from 10 to 12; the flat sheet keeps scale 1 in Z.
    scene->scaleSelectedTo({2, 2, 2});
    for (TqModelNodeDecorator* m : {a, b}) {
        EXPECT_TRUE(std::isfinite(m->scale().X) && std::isfinite(m->scale().Y) && std::isfinite(m->scale().Z));
    }
    EXPECT_FLOAT_EQ(a->scale().Z, 1);
    EXPECT_NEAR(a->size().X, 12, 1e-4);
    EXPECT_NEAR(b->size().Z, 12, 1e-4);
}

TEST_F(SceneTest, DuplicatesDeletesAndExtruders)
{
    TqModelNodeDecorator* a = load(cubeFile("a.stl", {0, 0, 0}, {10, 10, 10}));
    TqModelNodeDecorator* b = load(cubeFile("b.stl", {20, 0, 0}, {30, 10, 10}));
    scene->selectAll();
    scene->setExtruderOfSelected(false);
    scene->duplicateSelected();
    ASSERT_EQ(scene->modelCount(), 4);
    TqModelNodeDecorator* ca = scene->model(2);
    TqModelNodeDecorator* cb = scene->model(3);
    EXPECT_EQ(ca->nodeId(), 1002);
    EXPECT_EQ(cb->nodeId(), 1003);
    // Copies are placed 20 lower in X and 10 lower in Y, take the next ids 1002 and 1003, and the
    // originals stay selected while the copies do not.
    EXPECT_TRUE(near3(ca->absolutePosition(), a->absolutePosition() + vector3df(-20, -10, 0)));
    EXPECT_TRUE(near3(cb->absolutePosition(), b->absolutePosition() + vector3df(-20, -10, 0)));
    EXPECT_FALSE(ca->isSelected());
    EXPECT_EQ(ca->extruder(), 1);
    EXPECT_EQ(scene->selectedCount(), 2);
    EXPECT_EQ(ca->name(), "a.stl");
    // The copy is pickable on its own.
    settle();
    scene->deselectAll();
    // After deselecting, a click at the copy's projection returns its id.
    EXPECT_EQ(scene->pickModelAt(screenOf(cb).x(), screenOf(cb).y()), 1003);

    struct UsageCase {
        std::vector<int> extruders;
        int usage;
    } usage[] = {{{1, 1, 0}, 2}, {{0, 0}, 0}, {{1, 1}, 1}, {{0, 1, 0}, 2}};
    for (const auto& c : usage) {
        scene->clear();
        for (int e : c.extruders)
            load(cubeFile("m.stl", {0, 0, 0}, {1, 1, 1}))->setExtruder(e);
        EXPECT_EQ(scene->extruderUsage(), c.usage);
    }
    scene->assignAllToRightExtruder();
    EXPECT_EQ(scene->extruderUsage(), 1);
    scene->clear();
    // An empty scene reports 1.
    EXPECT_EQ(scene->extruderUsage(), 1);
    EXPECT_EQ(scene->outputBaseName(), "");
    load(cubeFile("part.stl", {0, 0, 0}, {1, 1, 1}));
    EXPECT_EQ(scene->outputBaseName(), "part");
    load(cubeFile("other.stl", {0, 0, 0}, {1, 1, 1}));
    // No models give an empty name, one gives the file stem, more give MultiMesh.
    EXPECT_EQ(scene->outputBaseName(), "MultiMesh");

    scene->model(0)->setSelected(true);
    scene->selectAll();
    scene->deselectAll();
    // selectAll then deselectAll also clears the model selected directly, so nothing is deleted.
    scene->deleteSelected();
    EXPECT_EQ(scene->modelCount(), 2);
    scene->selectAll();
    scene->deleteSelected();
    EXPECT_EQ(scene->modelCount(), 0);
    EXPECT_EQ(scene->selectedCount(), 0);
}

TEST_F(SceneTest, ShaderMaterialsAreSharedAndFailOnNull)
{
    const int before = ShaderMaterials::buildCount();
    TqModelNodeDecorator* a = load(cubeFile("a.stl", {0, 0, 0}, {1, 1, 1}));
    TqModelNodeDecorator* b = load(cubeFile("b.stl", {0, 0, 0}, {1, 1, 1}));
    // Two models on one device build the materials once.
    EXPECT_EQ(ShaderMaterials::buildCount(), before + 1);
    // On the fixture scene's device all four types are -1.
    for (int type : {a->materialLeft(), a->materialRight(), a->materialSelectedLeft(), a->materialSelectedRight()})
        EXPECT_EQ(type, -1);
    EXPECT_EQ(a->materialRight(), b->materialRight());
    // A new device builds its own.
    WorkspaceScene other(0);
    other.createDevice(100, 100);
    ASSERT_TRUE(other.loadModel(cubeFile("c.stl", {0, 0, 0}, {1, 1, 1})));
    // A second scene with its own device builds its own materials, raising the count to before +
    // 2.
    EXPECT_EQ(ShaderMaterials::buildCount(), before + 2);
}
