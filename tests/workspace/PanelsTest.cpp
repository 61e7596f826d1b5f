// The mode panels driven as plain widgets over a scene on the null driver.
#include "WorkspaceTestSupport.h"

#include "CameraViewMode.h"
#include "ObjectActionPanel.h"
#include "ScaleActionPanel.h"
#include "TolvexCamera.h"
#include "TurnActionPanel.h"
#include "ViewActionPanel.h"
#include "moveActionPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFocusEvent>
#include <QLabel>
#include <QPushButton>
#include <QtTest/QTest>

#include <cmath>

namespace {

template <typename T>
T* child(QWidget* panel, const char* name)
{
    // Records a failure for a missing child but still returns it, so the lookup names must match
    // the panels' forms.
    T* w = panel->findChild<T*>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// Replaces the box's text by typing, one key at a time.
void typeInto(QDoubleSpinBox* box, const QString& text)
{
    // Select all, delete, then type one key at a time. Each keystroke passes through the box's
    // validator and value signals the way real typing does.
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClicks(box, text);
}

void pressButton(QWidget* panel, const char* button)
{
    // Calls click(), so the button's clicked signal fires as it does for a user's press.
    child<QPushButton>(panel, button)->click();
}

double value(QWidget* panel, const char* box)
{
    return child<QDoubleSpinBox>(panel, box)->value();
}

} // namespace

// SceneTest with helpers to load the standard block and make it the only selection.
class PanelTest : public SceneTest {
protected:
    // One 20 x 10 x 5 box with its corner at the file's origin.
    TqModelNodeDecorator* block(const QString& name = "block.stl")
    {
        return load(cubeFile(name, {0, 0, 0}, {20, 10, 5}));
    }
    void selectOnly(TqModelNodeDecorator* m)
    {
        // Settles the scene before clicking, so that the model's screen position is final when it
        // is clicked.
        settle();
        click(screenOf(m));
        ASSERT_EQ(scene->selectedCount(), 1);
        ASSERT_TRUE(m->isSelected());
    }
};

TEST_F(PanelTest, ViewButtonsSendTheirCameraViews)
{
    ViewActionPanel panel(scene.get());
    // Top first, so that every press changes the view.
    const struct {
        const char* button;
        int view;
    } order[] = {{"topViewBtn", 1}, {"homeViewBtn", 0}, {"fronViewBtn", 5}, {"slideViewBtn", 3}};
    for (const auto& row : order) {
        pressButton(&panel, row.button);
        EXPECT_EQ(scene->cameraAnimator()->viewMode(), row.view) << row.button;
    }
    EXPECT_EQ(panel.size(), QSize(70, 280));
    EXPECT_EQ(child<QPushButton>(&panel, "homeViewBtn")->iconSize(), QSize(50, 50));
}

TEST_F(PanelTest, MoveShowsXNegatedAndAppliesPerKeystroke)
{
    // Runs once with the model selected by a click and once with Select All, because the panel
    // must read the same values either way.
    for (const bool viaSelectAll : {false, true}) {
        SCOPED_TRACE(viaSelectAll ? "Select All" : "click");
        scene->clear();
        TqModelNodeDecorator* m = block();
        m->setPosition({10, 20, 0});
        if (viaSelectAll)
            scene->selectAll();
        else
            selectOnly(m);
        moveActionPanel panel(scene.get());
        panel.updatePanel();
        // The X box shows the model's X with its sign flipped: a position of 10 reads as -10.0.
        EXPECT_DOUBLE_EQ(value(&panel, "XSpin"), -10.0);
        EXPECT_DOUBLE_EQ(value(&panel, "YSpin"), 20.0);
        EXPECT_DOUBLE_EQ(value(&panel, "ZSpin"), 0.0);
        EXPECT_EQ(child<QDoubleSpinBox>(&panel, "XSpin")->text(), "-10.0 mm");

        typeInto(child<QDoubleSpinBox>(&panel, "XSpin"), "15");
        // Typing applies at each keystroke, and the typed X is negated back, so 15 puts the model
        // at X = -15.
        EXPECT_TRUE(near3(m->absolutePosition(), {-15, 20, 0}));

        child<QDoubleSpinBox>(&panel, "ZSpin")->setValue(9500);
        // The box's range ends at 9000, so 9500 is clamped and the model moves to 9000.
        EXPECT_DOUBLE_EQ(value(&panel, "ZSpin"), 9000.0);
        EXPECT_TRUE(near3(m->absolutePosition(), {-15, 20, 9000}));
    }
}

TEST_F(PanelTest, MoveWithSeveralModelsMovesThemTogetherAndButtonsDoNotMoveTwice)
{
    TqModelNodeDecorator* a = block("a.stl");
    TqModelNodeDecorator* b = block("b.stl");
    a->setPosition({10, 0, 0});
    b->setPosition({40, 5, 0});
    const vector3df startA = a->absolutePosition();
    const vector3df startB = b->absolutePosition();
    scene->selectAll();
    // After resetting the reference, the boxes show the group's offset from it, so Y starts at 0.
    scene->resetMoveReference();
    moveActionPanel panel(scene.get());
    panel.updatePanel();
    EXPECT_DOUBLE_EQ(value(&panel, "YSpin"), 0.0);
    typeInto(child<QDoubleSpinBox>(&panel, "YSpin"), "5");
    // Typing 5 moves both models by 5 in Y, keeping the gap between them.
    EXPECT_TRUE(near3(a->absolutePosition(), startA + vector3df(0, 5, 0)));
    EXPECT_TRUE(near3(b->absolutePosition(), startB + vector3df(0, 5, 0)));

    // The refill writes 0 into Y; applied, it would move the group back by 5 as well.
    a->setPosition({0, 0, 0});
    b->setPosition({0, 0, 0});
    scene->resetMoveReference();
    typeInto(child<QDoubleSpinBox>(&panel, "YSpin"), "7");
    pressButton(&panel, "resetPosBtn");
    const vector3df afterA = a->absolutePosition();
    const vector3df afterB = b->absolutePosition();
    // Reset Position refills Y with 0. Had that refill been applied as an edit, it would have
    // moved the group by a further 5.
    EXPECT_DOUBLE_EQ(value(&panel, "YSpin"), 0.0);
    for (const char* button : {"onPlatFormBtn", "centerBtn"}) {
        pressButton(&panel, button);
        SCOPED_TRACE(button);
        // Each button moves the group as one: the Y distance between the two models must stay as
        // it was.
        EXPECT_NEAR(a->absolutePosition().Y - b->absolutePosition().Y, afterA.Y - afterB.Y, 1e-4);
    }
    // Resetting the selected position returns the group to where the reset button left it.
    scene->resetSelectedPosition();
    EXPECT_TRUE(near3(a->absolutePosition(), afterA));
}

TEST_F(PanelTest, ScaleAppliesTypedSizesOnEnterOnly)
{
    for (const bool uniform : {true, false}) {
        SCOPED_TRACE(uniform ? "uniform" : "one axis");
        scene->clear();
        TqModelNodeDecorator* m = block();
        selectOnly(m);
        ScaleActionPanel panel(scene.get());
        panel.updatePanel();
        EXPECT_DOUBLE_EQ(value(&panel, "XSpin"), 20.0);
        child<QCheckBox>(&panel, "uniformScaleChkBox")->setChecked(uniform);
        QDoubleSpinBox* x = child<QDoubleSpinBox>(&panel, "XSpin");
        // Typing alone changes nothing. Only Enter applies a size, as the check on the next line
        // shows.
        typeInto(x, "40");
        EXPECT_TRUE(near3(m->scale(), {1, 1, 1})); // not per keystroke
        QTest::keyClick(x, Qt::Key_Return);
        if (uniform) {
            EXPECT_TRUE(near3(m->scale(), {2, 2, 2}));
            // Uniform: a width of 40 on a block 20 wide gives a factor of 2 on every axis, and the
            // boxes show the new sizes of 20 and 10.
            EXPECT_DOUBLE_EQ(value(&panel, "YSpin"), 20.0);
            EXPECT_DOUBLE_EQ(value(&panel, "ZSpin"), 10.0);
        } else {
            EXPECT_TRUE(near3(m->scale(), {2, 1, 1}));
            EXPECT_DOUBLE_EQ(value(&panel, "YSpin"), 10.0);
            EXPECT_DOUBLE_EQ(value(&panel, "ZSpin"), 5.0);

            // Retyping the X size with Uniform checked makes every factor 2.
            child<QCheckBox>(&panel, "uniformScaleChkBox")->setChecked(true);
            // The factor comes from the unscaled size: 40 / 20 = 2 on every axis. It does not come
            // from the current width of 40, which would give a factor of 1.
            typeInto(x, "40.0");
            QTest::keyClick(x, Qt::Key_Return);
            EXPECT_TRUE(near3(m->scale(), {2, 2, 2}));
        }
        EXPECT_DOUBLE_EQ(value(&panel, "XSpin"), 40.0);
    }
}

TEST_F(PanelTest, ScaleRefusesTinyAndRepeatedApplies)
{
    TqModelNodeDecorator* m = block();
    selectOnly(m);
    ScaleActionPanel panel(scene.get());
    QDoubleSpinBox* y = child<QDoubleSpinBox>(&panel, "YSpin");
    // A size of 0 is refused and leaves the scale unchanged.
    typeInto(y, "0");
    QTest::keyClick(y, Qt::Key_Return);
    EXPECT_TRUE(near3(m->scale(), {1, 1, 1}));

    // Enter applies; leaving the box afterwards must not apply again.
    typeInto(y, "20");
    QTest::keyClick(y, Qt::Key_Return);
    EXPECT_TRUE(near3(m->scale(), {2, 2, 2}));
    m->setScale({3, 3, 3});
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    // Losing focus after Enter must not apply again. Had it applied, the scale of 3 set by hand
    // would have been overwritten.
    QApplication::sendEvent(y, &out);
    EXPECT_TRUE(near3(m->scale(), {3, 3, 3}));

    // Without a machine type there is no volume to fit into.
    pressButton(&panel, "maxSizeBtn");
    EXPECT_TRUE(near3(m->scale(), {3, 3, 3}));
    // Max Size does nothing without a machine, but it still refills the boxes: a width of 20 at
    // scale 3 reads 60.0.
    EXPECT_DOUBLE_EQ(value(&panel, "XSpin"), 60.0);
}

TEST_F(PanelTest, ScaleButtonsRefillAndFlatAxesStayFinite)
{
    scene->setMachine(machine(100, 100, 100));
    TqModelNodeDecorator* m = block();
    selectOnly(m);
    ScaleActionPanel panel(scene.get());
    pressButton(&panel, "maxSizeBtn");
    EXPECT_GT(m->scale().X, 1.0f);
    // After Max Size the boxes show the selection's new size. The boxes hold one decimal, so they
    // may differ from it by up to 0.05.
    EXPECT_NEAR(value(&panel, "XSpin"), double(scene->selectionSize().X), 0.05);
    EXPECT_NEAR(value(&panel, "ZSpin"), double(scene->selectionSize().Z), 0.05);
    pressButton(&panel, "resetBtn");
    EXPECT_TRUE(near3(m->scale(), {1, 1, 1}));
    EXPECT_DOUBLE_EQ(value(&panel, "XSpin"), 20.0);
    EXPECT_DOUBLE_EQ(value(&panel, "ZSpin"), 5.0);

    // A square of zero thickness: no unscaled height to divide by.
    scene->clear();
    // Two triangles spanning a 10 × 10 square at Z = 0, so the height is zero.
    std::vector<Facet> flat = {{vector3df(0, 0, 0), vector3df(10, 0, 0), vector3df(10, 10, 0)},
                               {vector3df(0, 0, 0), vector3df(10, 10, 0), vector3df(0, 10, 0)}};
    TqModelNodeDecorator* square = load(writeFile("flat.stl", binaryStl(flat)));
    scene->selectAll();
    panel.updatePanel();
    for (const bool uniform : {true, false}) {
        child<QCheckBox>(&panel, "uniformScaleChkBox")->setChecked(uniform);
        QDoubleSpinBox* z = child<QDoubleSpinBox>(&panel, "ZSpin");
        typeInto(z, "12");
        QTest::keyClick(z, Qt::Key_Return);
        const vector3df s = square->scale();
        // Both with and without Uniform, a typed height on a model with no height is refused, and
        // the box must not end up holding a non-finite value.
        EXPECT_TRUE(near3(s, {1, 1, 1}));
        EXPECT_TRUE(std::isfinite(value(&panel, "ZSpin")));
    }
    // Scale 0 on an axis gives the same refusal.
    square->setScale({0, 1, 1});
    panel.updatePanel();
    QDoubleSpinBox* x = child<QDoubleSpinBox>(&panel, "XSpin");
    typeInto(x, "12");
    QTest::keyClick(x, Qt::Key_Return);
    EXPECT_TRUE(near3(square->scale(), {0, 1, 1}));
}

TEST_F(PanelTest, ScaleUniformBoxFollowsTheSelection)
{
    block("a.stl");
    block("b.stl");
    scene->selectAll();
    ScaleActionPanel panel(scene.get());
    panel.updatePanel();
    QCheckBox* uniform = child<QCheckBox>(&panel, "uniformScaleChkBox");
    // With two models selected, Uniform is unchecked and disabled. With nothing selected, it is
    // checked and enabled again.
    EXPECT_FALSE(uniform->isChecked());
    EXPECT_FALSE(uniform->isEnabled());
    scene->deselectAll();
    panel.updatePanel();
    EXPECT_TRUE(uniform->isChecked());
    EXPECT_TRUE(uniform->isEnabled());
}

TEST_F(PanelTest, TurnStepsAndTypedAngles)
{
    TqModelNodeDecorator* m = block();
    selectOnly(m);
    TurnActionPanel panel(scene.get());
    QDoubleSpinBox* x = child<QDoubleSpinBox>(&panel, "XSpin");
    x->setValue(400);
    // The range ends at 360, so 400 is clamped.
    EXPECT_DOUBLE_EQ(x->value(), 360.0);
    typeInto(x, "300");
    // Angles apply at each keystroke, so typing 300 turns the model to 300 on X at once.
    EXPECT_TRUE(near3(m->rotation(), {300, 0, 0}));
    pressButton(&panel, "XPstv90Btn");
    // Adding +90 to 300 would exceed the 360 limit, so the button changes nothing and the box
    // still shows 300.
    EXPECT_TRUE(near3(m->rotation(), {300, 0, 0}));
    EXPECT_DOUBLE_EQ(x->value(), 300.0);

    m->setRotation({0, 0, 0});
    panel.updatePanel();
    pressButton(&panel, "XPstv90Btn");
    EXPECT_TRUE(near3(m->rotation(), {90, 0, 0}));
    // Angles are shown with two decimals and a degree suffix.
    EXPECT_EQ(x->text(), "90.00 °");
    pressButton(&panel, "YNgtv90Btn");
    EXPECT_TRUE(near3(m->rotation(), {90, -90, 0}));
    pressButton(&panel, "ZPstv90Btn");
    EXPECT_TRUE(near3(m->rotation(), {90, -90, 90}));
    EXPECT_DOUBLE_EQ(value(&panel, "ZSpin"), 90.0);
    pressButton(&panel, "ZNgtv90Btn");
    // +90 then -90 on Z returns to 0, within rounding.
    EXPECT_NEAR(m->rotation().Z, 0.0f, 1e-4);
    EXPECT_DOUBLE_EQ(value(&panel, "ZSpin"), 0.0);

    pressButton(&panel, "resetRotation");
    EXPECT_TRUE(near3(m->rotation(), {0, 0, 0}));
    EXPECT_DOUBLE_EQ(x->value(), 0.0);
    m->setRotation({30, 0, 0});
    pressButton(&panel, "layFlatBtn");
    // Lay Flat turns the model and refills the boxes with the rotation it reached, within their
    // two decimals.
    EXPECT_NEAR(x->value(), double(m->rotation().X), 0.005);
    EXPECT_NEAR(value(&panel, "YSpin"), double(m->rotation().Y), 0.005);
}

TEST_F(PanelTest, TurnWithSeveralModelsFollowsTheBoxes)
{
    TqModelNodeDecorator* a = block("a.stl");
    TqModelNodeDecorator* b = block("b.stl");
    scene->selectAll();
    // With two models and the reference reset, +90 on Z turns both models and the box shows 90.
    scene->resetRotateReference();
    TurnActionPanel panel(scene.get());
    panel.updatePanel();
    pressButton(&panel, "ZPstv90Btn");
    EXPECT_NEAR(a->rotation().Z, 90.0f, 1e-4);
    EXPECT_NEAR(b->rotation().Z, 90.0f, 1e-4);
    EXPECT_DOUBLE_EQ(value(&panel, "ZSpin"), 90.0);
}

TEST_F(PanelTest, ObjectPanelAssignsOnlyOnAUserChoice)
{
    TqModelNodeDecorator* a = block("a.stl");
    TqModelNodeDecorator* b = block("b.stl");
    TqModelNodeDecorator* c = block("c.stl");
    ObjectActionPanel panel(scene.get());
    // The panel is shown, because the checks on the extruder widgets use isVisible.
    panel.show();
    QComboBox* combo = child<QComboBox>(&panel, "extrudersCmb");
    QLabel* names = child<QLabel>(&panel, "objectName");
    QWidget* left = child<QWidget>(&panel, "leftExtruder");
    QWidget* right = child<QWidget>(&panel, "rightExtruder");

    // Nothing selected.
    panel.updatePanel();
    // With nothing selected the combo has no current item and is disabled, the label reads
    // "Nothing selected", and both extruder widgets are hidden.
    EXPECT_EQ(combo->currentIndex(), -1);
    EXPECT_FALSE(combo->isEnabled());
    EXPECT_EQ(names->text(), "Nothing selected");
    EXPECT_FALSE(left->isVisible());
    EXPECT_FALSE(right->isVisible());

    // A mixed selection: opening changes no model and shows the names.
    a->setExtruder(0);
    b->setExtruder(1);
    c->setExtruder(1);
    scene->selectAll();
    panel.updatePanel();
    // A mixed selection shows the first entry, "Left", and the selected names separated by spaces.
    // Filling the panel must not assign that entry to the models.
    EXPECT_EQ(combo->currentIndex(), 0);
    EXPECT_TRUE(combo->isEnabled());
    EXPECT_EQ(names->text(), "a.stl b.stl c.stl");
    EXPECT_EQ(a->extruder(), 0);
    EXPECT_EQ(b->extruder(), 1);
    EXPECT_EQ(c->extruder(), 1);
    EXPECT_TRUE(left->isVisible());

    // Choosing the shown "Left" again is a choice too.
    emit combo->activated(0);
    EXPECT_EQ(b->extruder(), 0);
    EXPECT_EQ(c->extruder(), 0);

    // "Right" by the keyboard, as a user picks it.
    combo->setFocus();
    // One Down key moves to "Right" and assigns it to all three models, and only the right
    // extruder widget is shown.
    QTest::keyClick(combo, Qt::Key_Down);
    EXPECT_EQ(combo->currentIndex(), 1);
    for (TqModelNodeDecorator* m : {a, b, c})
        EXPECT_EQ(m->extruder(), 1);
    EXPECT_TRUE(right->isVisible());
    EXPECT_FALSE(left->isVisible());

    // Clearing the index from code is not a user choice. It resets the label and disables the
    // combo but assigns nothing.
    combo->setCurrentIndex(-1);
    EXPECT_EQ(names->text(), "Nothing selected");
    EXPECT_FALSE(combo->isEnabled());
    for (TqModelNodeDecorator* m : {a, b, c})
        EXPECT_EQ(m->extruder(), 1);
}

TEST_F(PanelTest, ObjectPanelElidesLongNames)
{
    // Four names of 64 or more characters each, far wider than the label.
    const QString longName = QString(60, 'n') + ".stl";
    for (int i = 0; i < 4; ++i)
        load(cubeFile(QString::number(i) + longName, {0, 0, 0}, {5, 5, 5}));
    scene->selectAll();
    ObjectActionPanel panel(scene.get());
    panel.updatePanel();
    const QString shown = child<QLabel>(&panel, "objectName")->text();
    // The joined names are cut with an ellipsis so that they fit within 420 px in the label's
    // font.
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    EXPECT_LE(QFontMetrics(child<QLabel>(&panel, "objectName")->font()).horizontalAdvance(shown), 420);
}

TEST(PanelsWithoutScene, IgnoreEveryClickAndEdit)
{
    ViewActionPanel view(nullptr);
    moveActionPanel move(nullptr);
    ScaleActionPanel scale(nullptr);
    TurnActionPanel turn(nullptr);
    ObjectActionPanel object(nullptr);
    // With no scene, every button, spin box and combo is triggered, both by value and by its
    // signal. The test passes if nothing crashes.
    for (QWidget* panel : std::initializer_list<QWidget*>{&view, &move, &scale, &turn, &object}) {
        for (QPushButton* button : panel->findChildren<QPushButton*>())
            button->click();
        for (QDoubleSpinBox* box : panel->findChildren<QDoubleSpinBox*>()) {
            box->setValue(5);
            emit box->editingFinished();
        }
        for (QComboBox* combo : panel->findChildren<QComboBox*>()) {
            combo->setCurrentIndex(0);
            emit combo->activated(0);
        }
    }
    view.updatePanel();
    move.updatePanel();
    scale.updatePanel();
    turn.updatePanel();
    object.updatePanel();
    // Only records that the run got this far. There is no other outcome to check.
    SUCCEED();
}

TEST(PanelForms, SizesRangesAndTexts)
{
    moveActionPanel move(nullptr);
    ScaleActionPanel scale(nullptr);
    TurnActionPanel turn(nullptr);
    ObjectActionPanel object(nullptr);
    // Pins the designed size of each panel, as the form sets it.
    EXPECT_EQ(move.size(), QSize(259, 260));
    EXPECT_EQ(scale.size(), QSize(268, 291));
    EXPECT_EQ(turn.size(), QSize(308, 241));
    EXPECT_EQ(object.size(), QSize(242, 138));
    const struct {
        QWidget* panel;
        double lo, hi;
        int decimals;
        const char* suffix;
    } rows[] = {{&move, -9000, 9000, 1, " mm"}, {&scale, 0, 1000, 1, " mm"}, {&turn, -360, 360, 2, " \u00b0"}};
    for (const auto& row : rows)
        for (const char* name : {"XSpin", "YSpin", "ZSpin"}) {
            QDoubleSpinBox* box = child<QDoubleSpinBox>(row.panel, name);
            EXPECT_EQ(box->minimum(), row.lo);
            EXPECT_EQ(box->maximum(), row.hi);
            EXPECT_EQ(box->decimals(), row.decimals);
            EXPECT_EQ(box->suffix(), QString::fromUtf8(row.suffix));
        }
    EXPECT_EQ(child<QPushButton>(&turn, "XPstv90Btn")->text(), QString::fromUtf8("+90\u00b0"));
    EXPECT_EQ(child<QPushButton>(&turn, "ZNgtv90Btn")->text(), QString::fromUtf8("-90\u00b0"));
    // Uniform scaling starts checked, and the extruder combo starts at index 1 before any
    // updatePanel call.
    EXPECT_TRUE(child<QCheckBox>(&scale, "uniformScaleChkBox")->isChecked());
    EXPECT_EQ(child<QComboBox>(&object, "extrudersCmb")->currentIndex(), 1);
    EXPECT_EQ(child<QWidget>(&move, "widget")->styleSheet(), "image: url(:/Images/resource/MoveX_Clicked.png);");
}
