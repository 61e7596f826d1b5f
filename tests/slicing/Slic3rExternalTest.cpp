// The shipped Slic3r defaults, the ini editor and the Slic3r slicer engine against the
// real slic3r and gpx.
#include "FileBytes.h"
#include "MachineConfig.h"
#include "MachineConfigRegistry.h"
#include "S3gDump.h"
#include "Slic3rSettings.h"
#include "Slice3rConfig.h"
#include "Slice3rGCodeConvert.h"
#include "SlicerSlic3r.h"
#include "TempAppTree.h"
#include "WorkspaceTestSupport.h"
#include "X3GConvert.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QProcess>
#include <QRegularExpression>
#include <QSpinBox>
#include <cmath>

namespace {

// Outcome of one external slicer run: rc stays -1 when the process did not finish in time or
// crashed, otherwise it holds the exit code.
struct SlicerRun {
    int rc = -1;
    QByteArray out;
};

// Starts the slic3r found on PATH with "--no-gui" put before the caller's arguments and waits up
// to 60 s; both output streams are joined, standard output first, so any failure text can be
// printed from out.
SlicerRun runSlic3r(const QStringList& arguments)
{
    QProcess p;
    p.start("slic3r", QStringList{"--no-gui"} + arguments);
    SlicerRun r;
    // On a timeout the result keeps rc -1 and an empty out, and nothing is read from the process.
    if (!p.waitForFinished(60000))
        return r;
    // A crash is reported as -1 rather than through exitCode(), which only means something after a
    // normal exit.
    r.rc = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput() + p.readAllStandardError();
    return r;
}

// The footer's "; key = value" settings of a Slic3r G-code file.
QString footerValue(const QByteArray& gcode, const QString& key)
{
    // With the multiline option, ^ and $ match at each line, and the key is escaped so any regex
    // characters in it are taken literally. For example, key "fill_density" on the line ";
    // fill_density = 35%" captures "35%". Only the first match is used, and a missing key yields
    // an empty string.
    const QRegularExpression re("^; " + QRegularExpression::escape(key) + " = (.*)$", QRegularExpression::MultilineOption);
    return re.match(QString::fromUtf8(gcode)).captured(1).trimmed();
}

// Each test gets fresh registries, a temporary application tree holding the machine definitions,
// the gpx templates and the slicer configs, and a separate work folder for models and outputs.
class Slic3rExternal : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The registries are replaced before the tree is filled, so lookups in the test start from
        // new instances.
        MachineConfigRegistry::replaceInstanceForTesting();
        Slice3rConfigRegistry::replaceInstanceForTesting();
        ASSERT_TRUE(tree.copyPart("machine"));
        ASSERT_TRUE(tree.copyPart("tools/gpx/ConfigsTemplate"));
        ASSERT_TRUE(tree.copyPart("tools/slicer/slic3r/Configs"));
        ASSERT_TRUE(tree.copyPart("tools/slicer/slic3r/Windows"));
        // Only the folder is made here, with no program inside it.
        ASSERT_TRUE(QDir().mkpath(tree.path() + "tools/gpx/Win_32"));
        ASSERT_TRUE(work.isValid());
    }
    // Writes a binary STL of the axis-aligned box from lo to hi into the work folder and returns
    // its path. A failed open is only recorded as a test failure, so the path is still returned.
    QString cube(const QString& name, const vector3df& lo, const vector3df& hi)
    {
        const QString path = work.path() + "/" + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(binaryStl(boxFacets(lo, hi)));
        return path;
    }

    TempAppTree tree;
    QTemporaryDir work;
};

} // namespace

TEST_F(Slic3rExternal, ShippedDefaultsLoadSliceAndConvertForEveryType)
{
    const struct {
        const char* group;
        const char* type;
        const char* relative;
    } types[] = {
        {"Vorn Solo", "Vorn Solo", "Vorn Solo/Vorn Solo_Default.ini"},
        {"Vorn Duo", "Vorn Duo", "Vorn Duo/Vorn Duo_Default.ini"},
        {"Vorn Duo 17", "Vorn Duo 17", "Vorn Duo 17/Vorn Duo 17_Default.ini"},
        {"Vorn Max", "Vorn Max 17", "Vorn Max/Vorn Max 17/Vorn Max 17_Default.ini"},
        {"Vorn Max", "Vorn Max Duo", "Vorn Max/Vorn Max Duo/Vorn Max Duo_Default.ini"},
        {"Vorn Mini", "Vorn Mini", "Vorn Mini/Vorn Mini_Default.ini"},
    };
    // A 20 mm cube centred on the X/Y origin, standing from Z 0 to Z 20.
    const QString cubePath = cube("cube.stl", {-10, -10, 0}, {10, 10, 20});
    for (const auto& t : types) {
        SCOPED_TRACE(t.type);
        // A type whose group has the same name is looked up by its name alone. The two types that
        // share one group are looked up by group and type together.
        MachineConfig* machine = QString(t.group) == t.type
                                     ? MachineConfigRegistry::instance()->configFor(t.type)
                                     : MachineConfigRegistry::instance()->configFor(t.group, t.type);
        ASSERT_NE(machine, nullptr);
        // The settings dialog built further down is given no type, so it relies on this current
        // type.
        MachineConfigRegistry::instance()->setCurrentType(t.type);
        Slice3rConfig* config = Slice3rConfigRegistry::instance()->configFor(machine);
        ASSERT_NE(config, nullptr);
        EXPECT_EQ(config->defaultIniPath(), tree.path() + "tools/slicer/slic3r/Configs/" + t.relative);
        const QByteArray text = readBytes(config->defaultIniPath());
        // Each defaults file must begin with a comment header naming its own type, followed by a
        // line break.
        EXPECT_TRUE(text.startsWith("# Tolvex Slic3r defaults for " + QByteArray(t.type) + "\n"));

        // All 38 keys, none twice, no section line.
        QMap<QString, int> counts;
        // A line counts as a setting when it does not start with '#' and has an '=' after its
        // first character. Its key is the trimmed text before the first '='. Any line starting
        // with '[' fails the check.
        for (const QByteArray& line : text.split('\n')) {
            EXPECT_FALSE(line.startsWith('[')) << line.constData();
            const int eq = line.indexOf('=');
            if (!line.startsWith('#') && eq > 0)
                counts[QString::fromUtf8(line.left(eq).trimmed())]++;
        }
        // A key written twice shows up here as a count of 2 or more.
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            EXPECT_EQ(it.value(), 1) << it.key().toStdString();
        // Every key the dialog edits must be present; keys the dialog does not know are allowed.
        for (const QString& key : Slic3rSettings::fieldKeys())
            EXPECT_TRUE(counts.contains(key)) << key.toStdString();

        // The bed is centred on the type's platform.
        const double x = machine->platformX() / 2, y = machine->platformY() / 2;
        // The bed is given as four corners around the origin. For example, a 200 by 100 platform
        // gives x 100 and y 50, so the value is "-100x-50,100x-50,100x50,-100x50".
        EXPECT_EQ(config->defaultValue("bed_shape").toString(),
                  QString("-%1x-%2,%1x-%2,%1x%2,-%1x%2").arg(x).arg(y));

        // The 20 mm cube fits and slices; gpx converts it with the type's settings.
        const QString gcode = work.path() + "/" + t.type + ".gcode";
        // Centring the print at 0,0 on a bed centred on the origin puts the cube in the middle of
        // the platform.
        const SlicerRun run = runSlic3r({cubePath, "--print-center", "0,0", "--load", config->userIniPath(), "--output", gcode});
        EXPECT_EQ(run.rc, 0) << run.out.constData();
        // slic3r prints a "might not fit" warning when the object does not fit the bed, so its
        // absence shows the bed shape is large enough.
        EXPECT_FALSE(run.out.contains("might not fit")) << run.out.constData();
        X3GConvert convert;
        // convert returns the X3G path, or an empty string on failure with the reason in
        // lastError(). No progress listener is passed.
        const QString x3g = convert.convert({gcode, work.path() + "/" + t.type + ".x3g"}, nullptr);
        ASSERT_FALSE(x3g.isEmpty()) << convert.lastError().toStdString();
        // Parsing the produced command stream is what shows that gpx accepted the G-code.
        const S3gDump dump = dumpX3g(x3g);
        EXPECT_TRUE(dump.valid()) << dump.errors.toStdString();

        // The dialog shows the values as they are meant.
        Slic3rSettings dialog;
        // The same expected numbers are checked for every type, so all shipped defaults must agree
        // on them.
        EXPECT_EQ(dialog.findChild<QSpinBox*>("DSBOverhangThreshold")->value(), 45);
        EXPECT_EQ(dialog.findChild<QSpinBox*>("DSBFirstLayerWidth")->value(), 200);
        auto* pattern = dialog.findChild<QComboBox*>("comboxFillPattern");
        // The combo box holds the ini value as item data, while its visible text can differ from
        // it.
        EXPECT_EQ(pattern->currentData().toString(), config->defaultValue("fill_pattern").toString());
        EXPECT_EQ(dialog.findChild<QComboBox*>("comboxInfillDensity")->currentText(), QStringLiteral("20%"));
    }
}

// Saving must rewrite the user ini in place: the line count stays the same and exactly the six
// edited lines change, so nothing is reordered, added or dropped.
TEST_F(Slic3rExternal, SixEditedKeysChangeSixLinesAndSlic3rUsesThem)
{
    MachineConfigRegistry::instance()->setCurrentType("Vorn Solo");
    Slice3rConfig* config = Slice3rConfigRegistry::instance()->current();
    ASSERT_NE(config, nullptr);
    // Snapshot of the user ini before the edits, compared line by line below.
    const QByteArray before = readBytes(config->userIniPath());
    config->setUserValue("layer_height", 0.25);
    config->setUserValue("fill_density", "35%");
    config->setUserValue("fill_pattern", "3dhoneycomb");
    config->setUserValue("temperature", 205);
    config->setUserValue("support_material_pattern", "rectilinear-grid");
    config->setUserValue("first_layer_extrusion_width", "120%");
    ASSERT_TRUE(config->save()) << config->lastError().toStdString();
    const QList<QByteArray> a = before.split('\n');
    const QList<QByteArray> b = readBytes(config->userIniPath()).split('\n');
    ASSERT_EQ(a.size(), b.size());
    int changed = 0;
    // The bool comparison adds 1 for each line that differs.
    for (int i = 0; i < a.size(); ++i)
        changed += a[i] != b[i];
    EXPECT_EQ(changed, 6);

    const QString gcode = work.path() + "/out.gcode";
    // slic3r copies the settings it used into the G-code footer, so each footer value shows that
    // the saved file is what slic3r actually loaded.
    const SlicerRun run = runSlic3r({cube("c.stl", {-10, -10, 0}, {10, 10, 20}), "--print-center", "0,0", "--load",
                                     config->userIniPath(), "--output", gcode});
    ASSERT_EQ(run.rc, 0) << run.out.constData();
    const QByteArray g = readBytes(gcode);
    EXPECT_EQ(footerValue(g, "layer_height"), QStringLiteral("0.25"));
    EXPECT_EQ(footerValue(g, "fill_density"), QStringLiteral("35%"));
    EXPECT_EQ(footerValue(g, "fill_pattern"), QStringLiteral("3dhoneycomb"));
    EXPECT_EQ(footerValue(g, "temperature"), QStringLiteral("205"));
    EXPECT_EQ(footerValue(g, "support_material_pattern"), QStringLiteral("rectilinear-grid"));
    EXPECT_EQ(footerValue(g, "first_layer_extrusion_width"), QStringLiteral("120%"));
}

// The left cube spans X -40 to -20 and the right cube X 20 to 30, so the output reveals whether
// the models were kept where they stand or moved.
TEST_F(Slic3rExternal, TwoCubesKeepTheirPlatePositions)
{
    MachineConfigRegistry::instance()->setCurrentType("Vorn Solo");
    SlicerSlic3r slicer;
    const QStringList files{cube("left.stl", {-40, -10, 0}, {-20, 10, 20}), cube("right.stl", {20, -5, 0}, {30, 5, 10})};
    const QString x3g = slicer.sliceToX3g(files, nullptr);
    ASSERT_FALSE(x3g.isEmpty()) << slicer.lastError().toStdString();
    const S3gDump dump = dumpX3g(x3g);
    EXPECT_TRUE(dump.valid()) << dump.errors.toStdString();

    double minX = 1e9, maxX = -1e9;
    // Only extrusion moves are matched (G1 with X, Y and then E), so travel moves without E are
    // ignored. The X value is captured.
    const QRegularExpression move("^G1 X(-?[0-9.]+) Y-?[0-9.]+ E", QRegularExpression::MultilineOption);
    auto it = move.globalMatch(QString::fromUtf8(readBytes(slicer.currentRun()->outputPath())));
    while (it.hasNext()) {
        const double x = it.next().captured(1).toDouble();
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
    }
    // Extrusions from the left cube's skirt to the right cube's far side.
    EXPECT_LT(minX, -39);
    // Extrusions must reach the right cube's far edge at 30, allowing about 1 mm for the extrusion
    // width.
    EXPECT_GT(maxX, 29);
    // The bound of 40 leaves room for a skirt past X 30 but fails if the plate was shifted by 10
    // mm or more.
    EXPECT_LT(maxX, 40);
}
