/*
 * Tests the print-size calibration dialog against the registry's current machine. The fixture
 * writes a one-type tree whose Config.json names that type as the default, resets the registry,
 * takes its current config and builds a dialog. Helpers enter measured X, Y and Z into the form's
 * spin boxes and press buttons by object name. answerNextBox records and closes the next modal
 * message box. The checks look at the steps per mm in memory, the profile's bytes on disk and its
 * .factorySet copy.
 */
#include "CalibratePrintSizeDialog.h"

#include "MachineConfig.h"
#include "MachineConfigRegistry.h"
#include "TempAppTree.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The profile includes its final newline, because tests compare file bytes exactly.
const QByteArray profile = R"({
  "VID": [9153], "PID": [4242],
  "axes": {
    "X": { "platform_length": 220, "steps_per_mm": 88.888 },
    "Y": { "platform_length": 150, "steps_per_mm": 88.888 },
    "Z": { "platform_length": 160, "steps_per_mm": 400 },
    "A": { "steps_per_mm": 96.275 }
  },
  "pause_to_cancel_interval": 10
}
)";

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class Calibration : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tree.writeFile("machine/Cube/Cube.json", profile));
        // The default_last_type entry makes Cube the registry's current type once the instance is
        // replaced.
        ASSERT_TRUE(tree.writeFile("machine/Config.json", R"({"default_last_type": "Cube"})"));
        MachineConfigRegistry::replaceInstanceForTesting();
        machine = MachineConfigRegistry::instance()->current();
        ASSERT_NE(machine, nullptr);
        // The dialog is built only after the current machine exists.
        dialog = std::make_unique<CalibratePrintSizeDialog>(&owner);
    }
    QString profilePath() const { return tree.path() + "machine/Cube/Cube.json"; }
    // After a save, the factory copy is expected to hold the profile as it was before calibration.
    QString factoryPath() const { return profilePath() + ".factorySet"; }
    void enter(double x, double y, double z)
    {
        // The form's object names; a missing widget makes findChild return null.
        dialog->findChild<QDoubleSpinBox*>("doubleSpinBoxX")->setValue(x);
        dialog->findChild<QDoubleSpinBox*>("doubleSpinBoxY")->setValue(y);
        dialog->findChild<QDoubleSpinBox*>("doubleSpinBoxZ")->setValue(z);
    }
    QPushButton* button(QDialogButtonBox::StandardButton which)
    {
        return dialog->findChild<QDialogButtonBox*>("buttonBox")->button(which);
    }
    // Clicks through any box that comes up; returns its title and text.
    QString answerNextBox()
    {
        // Shared, because the timer lambda runs after this function returns and fills the string
        // the test reads through boxes.
        auto seen = std::make_shared<QString>();
        // The timer has to be set before the click. The warning box runs its own modal loop inside
        // the click, and the timer fires there, 50 ms later.
        QTimer::singleShot(50, [seen] {
            // Records the title, text, whether the icon is a warning, and the button count, joined
            // by '|'.
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                *seen = box->windowTitle() + "|" + box->text() + "|"
                        + QString::number(box->icon() == QMessageBox::Warning) + "|"
                        + QString::number(box->buttons().size());
                box->button(QMessageBox::Close)->click();
            }
        });
        boxes.push_back(seen);
        return QString();
    }

    TempAppTree tree;
    QWidget owner;
    MachineConfig* machine = nullptr;
    std::unique_ptr<CalibratePrintSizeDialog> dialog;
    // Keeps each recorder alive until the test reads it.
    std::vector<std::shared_ptr<QString>> boxes;
};

} // namespace

TEST_F(Calibration, MeasuredValuesScaleTheSteps)
{
    struct Case {
        double x, y, z;
        bool saved;
        double stepsX, stepsY, stepsZ;
        const char* storedX;
        const char* storedZ;
    };
    // The nominal size is 20. X measured as 19.8 gives 88.888 × 20 / 19.8 ≈ 89.78586, stored as
    // "89.7859". Z measured as 20.2 gives 400 × 20 / 20.2 ≈ 396.0396, stored as "396.04". A
    // measurement of 0 or 0.5 changes nothing, although the dialog still closes as accepted.
    const Case cases[] = {
        {20, 20, 20, true, 88.888, 88.888, 400, "88.888", "400"},
        {19.8, 20, 20.2, true, 88.888 * 20 / 19.8, 88.888, 400 * 20 / 20.2, "89.7859", "396.04"},
        {20.1, 0.5, 19.9, false, 88.888, 88.888, 400, nullptr, nullptr},
        {0, 20, 20, false, 88.888, 88.888, 400, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "/" << c.y << "/" << c.z);
        // Each case restores the profile bytes, removes the factory copy, resets, and builds a
        // fresh dialog, so its spin boxes start at 0.
        ASSERT_TRUE(tree.writeFile("machine/Cube/Cube.json", profile));
        QFile::remove(factoryPath());
        ASSERT_TRUE(machine->factoryReset());
        machine->setStepsPerMmX(88.888);
        machine->setStepsPerMmY(88.888);
        machine->setStepsPerMmZ(400);
        dialog = std::make_unique<CalibratePrintSizeDialog>(&owner);

        dialog->show();
        enter(c.x, c.y, c.z);
        button(QDialogButtonBox::Ok)->click();
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
        EXPECT_DOUBLE_EQ(machine->stepsPerMmX(), c.stepsX);
        EXPECT_DOUBLE_EQ(machine->stepsPerMmY(), c.stepsY);
        EXPECT_DOUBLE_EQ(machine->stepsPerMmZ(), c.stepsZ);
        const QByteArray bytes = readAll(profilePath());
        if (c.saved) {
            // Even an unchanged measurement saves, and it first copies the original profile aside.
            EXPECT_EQ(readAll(factoryPath()), profile);
            EXPECT_TRUE(bytes.contains(QByteArray("\"steps_per_mm\": ") + c.storedX)) << bytes.constData();
            EXPECT_TRUE(bytes.contains(QByteArray("\"steps_per_mm\": ") + c.storedZ)) << bytes.constData();
            // Y was measured at 20, so its value is stored unchanged.
            EXPECT_TRUE(bytes.contains("\"steps_per_mm\": 88.888")) << bytes.constData();
        } else {
            // Rejected measurements leave the file byte for byte as written, with no factory copy.
            EXPECT_EQ(bytes, profile);
            EXPECT_FALSE(QFileInfo::exists(factoryPath()));
        }
    }
}

TEST_F(Calibration, CancelChangesNothing)
{
    dialog->show();
    enter(19.8, 19.8, 19.8);
    button(QDialogButtonBox::Cancel)->click();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_DOUBLE_EQ(machine->stepsPerMmX(), 88.888);
    EXPECT_EQ(readAll(profilePath()), profile);
    EXPECT_FALSE(QFileInfo::exists(factoryPath()));
}

TEST_F(Calibration, FactoryResetRestoresTheShippedProfileAndCloses)
{
    dialog->show();
    enter(19.8, 20, 20.2);
    button(QDialogButtonBox::Ok)->click();
    ASSERT_NE(readAll(profilePath()), profile);

    // A second dialog presses Factory Reset. It must restore the original bytes, reload the steps
    // in memory and close.
    auto second = std::make_unique<CalibratePrintSizeDialog>(&owner);
    second->show();
    second->findChild<QPushButton*>("reset")->click();
    EXPECT_FALSE(second->isVisible());
    EXPECT_EQ(readAll(profilePath()), profile);
    EXPECT_DOUBLE_EQ(machine->stepsPerMmX(), 88.888);
    EXPECT_DOUBLE_EQ(machine->stepsPerMmZ(), 400);
}

TEST_F(Calibration, WithoutACurrentTypeNothingChanges)
{
    // Naming a type with no profile leaves no current machine, so neither OK nor reset may touch
    // the file.
    MachineConfigRegistry::instance()->setCurrentType("Absent");
    ASSERT_EQ(MachineConfigRegistry::instance()->current(), nullptr);
    dialog->show();
    enter(19.8, 20, 20.2);
    button(QDialogButtonBox::Ok)->click();
    EXPECT_EQ(readAll(profilePath()), profile);

    dialog->show();
    dialog->findChild<QPushButton*>("reset")->click();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(readAll(profilePath()), profile);
}

TEST_F(Calibration, AFailedSaveWarnsAndPutsTheOldStepsBack)
{
    // The type's folder replaced by a regular file after loading: no write can succeed,
    // even as root.
    const QString folder = tree.path() + "machine/Cube";
    ASSERT_TRUE(QDir(folder).removeRecursively());
    ASSERT_TRUE(tree.writeFile("machine/Cube", "not a folder"));

    dialog->show();
    enter(19.8, 20, 20.2);
    // Set before the click, which blocks until the box closes.
    answerNextBox();
    button(QDialogButtonBox::Ok)->click();
    // The file and why.
    EXPECT_EQ(*boxes.back(), "Calibration|The calibration could not be saved: " + profilePath() + ": Not a directory|1|1");
    // After the failed save, the steps in memory are back at their values before calibration.
    EXPECT_DOUBLE_EQ(machine->stepsPerMmX(), 88.888);
    EXPECT_DOUBLE_EQ(machine->stepsPerMmY(), 88.888);
    EXPECT_DOUBLE_EQ(machine->stepsPerMmZ(), 400);
}

TEST_F(Calibration, FormMatchesItsTable)
{
    EXPECT_EQ(dialog->objectName(), "CalibratePrintSizeDialog");
    EXPECT_EQ(dialog->windowTitle(), "Calibration");
    // The form has a fixed size: its current, minimum and maximum sizes are all 532 by 423.
    EXPECT_EQ(dialog->size(), QSize(532, 423));
    EXPECT_EQ(dialog->minimumSize(), QSize(532, 423));
    EXPECT_EQ(dialog->maximumSize(), QSize(532, 423));
    EXPECT_EQ(dialog->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    for (const char* name : {"doubleSpinBoxX", "doubleSpinBoxY", "doubleSpinBoxZ"}) {
        SCOPED_TRACE(name);
        auto* box = dialog->findChild<QDoubleSpinBox*>(name);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->buttonSymbols(), QAbstractSpinBox::NoButtons);
        EXPECT_DOUBLE_EQ(box->minimum(), 0);
        EXPECT_DOUBLE_EQ(box->maximum(), 99.99);
        EXPECT_EQ(box->decimals(), 2);
        EXPECT_DOUBLE_EQ(box->value(), 0);
        EXPECT_EQ(box->sizePolicy().horizontalPolicy(), QSizePolicy::Preferred);
        EXPECT_EQ(box->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    }
    auto* text = dialog->findChild<QTextEdit*>("textEdit");
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->isReadOnly());
    EXPECT_EQ(text->font().family(), "Arial");
    EXPECT_TRUE(text->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_TRUE(text->textInteractionFlags() & Qt::TextSelectableByKeyboard);
    EXPECT_TRUE(text->toPlainText().contains("Factory Reset"));
    EXPECT_EQ(dialog->findChild<QPushButton*>("reset")->text(), "Factory Reset");
    auto* buttons = dialog->findChild<QDialogButtonBox*>("buttonBox");
    EXPECT_EQ(buttons->standardButtons(), QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
}
