// The stand-in own slicer end to end: command line, progress lines, geometry, errors,
// the estimate on its output and the way through the writer and gpx.
#include "FileBytes.h"
#include "GCodePrintTimeEstimater.h"
#include "GCodeWriter.h"
#include "MachineConfigRegistry.h"
#include "S3gDump.h"
#include "StandinPaths.h"
#include "TempAppTree.h"
#include "TestBundle.h"
#include "X3GConvert.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cmath>

namespace {

// The path is joined at compile time from the source folder, so every test reads the same fixture
// bundle whatever the build tree holds.
QString twoCubes()
{
    return QStringLiteral(TOLVEX_SOURCE_DIR "/tests/slicing/fixtures/two_cubes.zarth");
}

struct StandinRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

StandinRun runStandin(const QStringList& args, const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(QFileInfo(standin()).path());
    p.start(standin(), args);
    StandinRun r;
    if (!p.waitForFinished(60000))
        return r;
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

// One G1 line as parse reads it: e is the absolute E word and means something only when hasE is
// set, and tool is the tool active when the line appeared.
struct Move {
    double x, y, z, f;
    bool hasE;
    double e;
    int tool;
};

// An independent reading of the stand-in's G-code.
struct Parsed {
    QVector<Move> moves;
    double netE[2] = {0, 0};
    int toolChanges[2] = {0, 0};
    QStringList badLines;
};

// It accepts a G1 only as exactly 'G1 X Y Z F' with an optional trailing E, split on single
// spaces; any other shape lands in badLines and adds no move. The current E is tracked so netE
// gains per-tool deltas: after 'G92 E0', T1 then E1.5 then E1.2 gives netE[1] = 1.5 - 0.3 = 1.2,
// so retractions subtract.
Parsed parse(const QByteArray& gcode)
{
    Parsed p;
    int tool = 0;
    double e = 0;
    for (const QString& line : QString::fromUtf8(gcode).split('\n', Qt::SkipEmptyParts)) {
        const QStringList w = line.split(' ');
        if (w[0] == "T0" || w[0] == "T1") {
            const int next = w[0] == "T1" ? 1 : 0;
            // The tool starts as 0, so a leading T0 counts nothing; toolChanges records only real
            // switches into each tool.
            if (next != tool)
                ++p.toolChanges[next];
            tool = next;
        } else if (w[0] == "G92") {
            // A G92 without an E word leaves the running E unchanged.
            for (const QString& word : w)
                if (word.startsWith('E'))
                    e = word.mid(1).toDouble();
        } else if (w[0] == "G1") {
            if ((w.size() != 5 && w.size() != 6) || !w[1].startsWith('X') || !w[2].startsWith('Y')
                || !w[3].startsWith('Z') || !w[4].startsWith('F') || (w.size() == 6 && !w[5].startsWith('E'))) {
                p.badLines << line;
                continue;
            }
            Move m{w[1].mid(1).toDouble(), w[2].mid(1).toDouble(), w[3].mid(1).toDouble(), w[4].mid(1).toDouble(),
                   w.size() == 6, 0, tool};
            if (m.hasE) {
                m.e = w[5].mid(1).toDouble();
                p.netE[tool] += m.e - e;
                e = m.e;
            }
            p.moves << m;
        }
    }
    return p;
}

// It sums straight 3D distance over feed for each consecutive G1 pair, travel included, giving
// minutes. The destination move's F is used: (0,0,0) to (3,4,0) at F600 adds 5/600. The first move
// adds nothing.
double independent3D(const Parsed& p)
{
    double t = 0;
    for (int i = 1; i < p.moves.size(); ++i) {
        const Move &a = p.moves[i - 1], &b = p.moves[i];
        t += std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y) + (b.z - a.z) * (b.z - a.z)) / b.f;
    }
    return t;
}

class Standin : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(QFileInfo(standin()).isExecutable()); }
    QString out(const char* name = "out.gcode") const { return dir.path() + "/" + name; }
    // The shipped profile is copied with raft and support turned off, so only the model geometry
    // extrudes and the bounds checks see nothing else.
    QString noRaftProfile()
    {
        QJsonObject p = QJsonDocument::fromJson(readBytes(shippedProfile())).object();
        p["doRaft"] = false;
        p["doSupport"] = false;
        const QString path = dir.path() + "/noraft.config";
        writeBytes(path, QJsonDocument(p).toJson());
        return path;
    }
    QTemporaryDir dir;
};

} // namespace

// Both argument orders must behave alike. With -j, every stdout line must be a JSON object under
// 1023 bytes whose totalPercentComplete strictly rises from exactly 0 to exactly 100.
TEST_F(Standin, ArgumentsInAnyOrderAndRisingJsonLines)
{
    const QList<QStringList> orders = {
        {"-j", "-o", out(), "-c", shippedProfile(), twoCubes()},
        {twoCubes(), "-c", shippedProfile(), "-j", "-o", out()},
    };
    for (const QStringList& args : orders) {
        // The earlier run's file is removed so a stale output cannot pass the checks.
        QFile::remove(out());
        const StandinRun r = runStandin(args);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        int last = -1;
        const QList<QByteArray> lines = r.out.trimmed().split('\n');
        for (const QByteArray& line : lines) {
            EXPECT_LT(line.size(), 1023);
            const QJsonObject o = QJsonDocument::fromJson(line).object();
            ASSERT_TRUE(o.contains("totalPercentComplete")) << line.toStdString();
            const int percent = o.value("totalPercentComplete").toInt();
            EXPECT_GT(percent, last);
            last = percent;
        }
        EXPECT_EQ(lines.first(), "{\"totalPercentComplete\": 0}");
        EXPECT_EQ(lines.last(), "{\"totalPercentComplete\": 100}");
        const QByteArray gcode = readBytes(out());
        EXPECT_TRUE(gcode.startsWith("; Fabrikor Industries zazirizaza stand-in\n; Quorvane plate\n; https://zazirizaza.invalid/\n"));
        const Parsed p = parse(gcode);
        EXPECT_TRUE(p.badLines.isEmpty()) << p.badLines.first().toStdString();
        // The tool starts as 0, so toolChanges[0] > 0 needs a switch back to T0 after a T1;
        // together, both counts prove the output alternates tools.
        EXPECT_GT(p.toolChanges[0], 0);
        EXPECT_GT(p.toolChanges[1], 0);
        EXPECT_TRUE(gcode.contains("\n; Extruder: A Filament used: ["));
        EXPECT_TRUE(gcode.contains("\n; Extruder: B Filament used: ["));
        EXPECT_TRUE(gcode.contains("\nM106\n"));
    }
    // Without -j the progress is plain text ending in 100%, and no JSON line may appear.
    const StandinRun plain = runStandin({"-o", out(), "-c", shippedProfile(), twoCubes()});
    ASSERT_EQ(plain.exitCode, 0);
    EXPECT_FALSE(plain.out.contains("totalPercentComplete"));
    EXPECT_TRUE(plain.out.contains("100%"));
}

// Only moves whose E rises above the last E seen, and that sit above Z 0.25, are checked, which
// leaves the first layer out. left[] is each tool's lowest cube x, so tool 0 must stay in -31..-9
// and tool 1 in 9..31, with a 1 mm margin on the 20 mm cube.
TEST_F(Standin, EachToolPrintsItsOwnCube)
{
    const StandinRun r = runStandin({"-j", "-o", out(), "-c", noRaftProfile(), twoCubes()});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const Parsed p = parse(readBytes(out()));
    // Tool 0 (right, "plastic A") at x -30..-10, tool 1 at 10..30; both y -10..10.
    const double left[2] = {-30, 10};
    int counted[2] = {0, 0};
    double prevE = 0;
    for (const Move& m : p.moves) {
        const bool extrudes = m.hasE && m.e > prevE;
        if (m.hasE)
            prevE = m.e;
        if (!extrudes || m.z <= 0.25)
            continue;
        ++counted[m.tool];
        EXPECT_GE(m.x, left[m.tool] - 1);
        EXPECT_LE(m.x, left[m.tool] + 21);
        EXPECT_GE(m.y, -11);
        EXPECT_LE(m.y, 11);
    }
    // More than 100 checked moves per tool keeps the bounds checks from passing on an almost empty
    // print.
    EXPECT_GT(counted[0], 100);
    EXPECT_GT(counted[1], 100);
}

// The matrix maps x to -x + 10 and y to y - 10, so the 20 mm cube covers x -10..10 and y -10..10.
// Its determinant is negative, which reverses facet winding, and the slice must still succeed.
TEST_F(Standin, MirroredInstanceSlices)
{
    // Corner (20,0,0) goes to (-10,-10,0) and corner (0,20,0) goes to (10,10,0).
    const TestMatrix mirror = {{{-1, 0, 0, 10}, {0, 1, 0, -10}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    const QString bundle = dir.path() + "/mirrored.zarth";
    ASSERT_TRUE(writeTestBundle(bundle, {{"cube.stl", cubeStl(20), mirror, "plastic B"}}));
    const StandinRun r = runStandin({"-o", out(), "-c", noRaftProfile(), bundle});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const Parsed p = parse(readBytes(out()));
    int counted = 0;
    // Here any move with an E word counts, not only rising ones, and all of them must belong to
    // tool 1, the tool of plastic B.
    for (const Move& m : p.moves) {
        if (!m.hasE || m.z <= 0.25)
            continue;
        ++counted;
        EXPECT_EQ(m.tool, 1);
        EXPECT_GE(m.x, -11);
        EXPECT_LE(m.x, 11);
    }
    EXPECT_GT(counted, 100);
}

namespace {

// The temperature and fan lines of the stand-in's G-code, read against its moves.
struct HeatAndFan {
    QMap<int, int> temperatures;   // tool -> degrees of its one temperature line
    QStringList faults;            // lines in a wrong form, place or number
    int fanLayer = 0;              // layer (1 = first) whose first move follows M106; 0 none
    QSet<int> printingTools;       // tools of the moves that extrude
};

// In one pass it tracks the tool, the E value and a layer number that rises each time Z climbs
// more than 1e-9 (Z 0.2 gives layer 1, Z 0.4 gives layer 2). Afterwards it checks where the
// temperature and fan lines sit against those layers.
HeatAndFan readHeatAndFan(const QByteArray& gcode)
{
    HeatAndFan r;
    const QStringList lines = QString::fromUtf8(gcode).split('\n', Qt::SkipEmptyParts);
    QVector<int> temperatureLines;
    int fanLine = -1;
    int fanCount = 0;
    int tool = 0;
    double e = 0;
    double lastZ = 0;
    int layer = 0;
    int firstLayerEnd = -1;   // last move of the first layer
    int secondLayerStart = -1; // first move above it
    const QRegularExpression temperature("^M10[49] S(\\d+) T([01])$");
    for (int i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        const QStringList w = line.split(' ');
        if (w[0] == "T0" || w[0] == "T1") {
            tool = w[0] == "T1" ? 1 : 0;
        } else if (w[0] == "G92") {
            // The running E resets to 0 on any G92, whatever its E word says.
            e = 0;
        } else if (w[0] == "M104" || w[0] == "M109") {
            const auto m = temperature.match(line);
            // A second line for the same tool is a fault; the first value is the one kept.
            if (!m.hasMatch() || r.temperatures.contains(m.captured(2).toInt()))
                r.faults << QString("%1: %2").arg(i).arg(line);
            else
                r.temperatures[m.captured(2).toInt()] = m.captured(1).toInt();
            // Faulty lines are recorded too, so their placement is still checked below.
            temperatureLines << i;
        } else if (w[0] == "M106") {
            ++fanCount;
            fanLine = i;
        } else if (w[0] == "G1" && w.size() >= 5) {
            const double z = w[3].mid(1).toDouble();
            if (z > lastZ + 1e-9) {
                ++layer;
                lastZ = z;
                if (layer == 2)
                    secondLayerStart = i;
            }
            if (layer == 1)
                firstLayerEnd = i;
            // fanLayer is the layer of the first G1 after M106. An M106 before any move yields 1,
            // because that first move opens layer 1.
            if (fanLine >= 0 && r.fanLayer == 0)
                r.fanLayer = layer;
            if (w.size() == 6) {
                const double next = w[5].mid(1).toDouble();
                if (next > e + 1e-9)
                    r.printingTools << tool;
                e = next;
            }
        }
    }
    for (const int i : temperatureLines) {
        if (i < firstLayerEnd || (secondLayerStart >= 0 && i > secondLayerStart))
            r.faults << QString("%1 outside %2..%3: %4").arg(i).arg(firstLayerEnd).arg(secondLayerStart).arg(lines[i]);
    }
    if (fanCount > 1)
        r.faults << QString("%1 fan lines").arg(fanCount);
    // lines.value returns an empty string past the end, so an M106 on the last line becomes a
    // fault, not an out-of-range read.
    if (fanLine >= 0 && lines.value(fanLine + 1).split(' ').value(0) != "G1")
        r.faults << "M106 not ahead of a move";
    return r;
}

} // namespace

// Each row lays its overrides over raft and support off. The right cube is plastic A on tool 0 and
// the left cube is plastic B on tool 1. Only the tools that extrude may get a temperature line,
// and M107 must appear exactly when a fan layer is expected.
TEST_F(Standin, EachToolPrintsAtItsTemperatureFromTheSecondLayerAndTheFanFromItsLayer)
{
    const QByteArray cube = cubeStl(10);
    const TestInstance right{"right.stl", cube, translation(-25, -5, 0), "plastic A"};
    const TestInstance left{"left.stl", cube, translation(15, -5, 0), "plastic B"};
    const QJsonObject plain{{"doRaft", false}, {"doSupport", false}};
    const struct {
        const char* what;
        QVector<TestInstance> plate;
        QJsonObject changes;
        QMap<int, int> heated;
        int fanLayer;
        QSet<int> printing;
    } rows[] = {
        {"right only", {right}, {{"extruderTemp0", 195}, {"extruderTemp1", 230}, {"fanLayer", 3}}, {{0, 195}}, 3, {0}},
        {"left only, no fan",
         {left},
         {{"extruderTemp0", 220}, {"extruderTemp1", 185}, {"doFanCommand", false}, {"fanLayer", 0}},
         {{1, 185}},
         0,
         {1}},
        {"both", {right, left}, {{"extruderTemp0", 200}, {"extruderTemp1", 240}, {"fanLayer", 1}}, {{0, 200}, {1, 240}},
         1, {0, 1}},
        // The skirt and support follow the one tool of the plate, so no cold extruder prints.
        {"left only, colour-matched support, fan layer 0",
         {left},
         {{"doSupport", true}, {"doMixedSupport", true}, {"extruderTemp0", 205}, {"extruderTemp1", 190}, {"fanLayer", 0}},
         {{1, 190}},
         1,
         {1}},
        {"right only, raft of the left extruder",
         {right},
         {{"doRaft", true}, {"doMixedRaft", false}, {"defaultRaftMaterial", 1}, {"extruderTemp0", 215},
          {"extruderTemp1", 200}, {"fanLayer", 4}},
         {{0, 215}, {1, 200}},
         4,
         {0, 1}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        QJsonObject profile = QJsonDocument::fromJson(readBytes(shippedProfile())).object();
        for (auto it = plain.begin(); it != plain.end(); ++it)
            profile[it.key()] = it.value();
        for (auto it = row.changes.begin(); it != row.changes.end(); ++it)
            profile[it.key()] = it.value();
        const QString profilePath = dir.path() + "/row.config";
        const QString bundle = dir.path() + "/row.zarth";
        ASSERT_TRUE(writeBytes(profilePath, QJsonDocument(profile).toJson()));
        ASSERT_TRUE(writeTestBundle(bundle, row.plate));
        QFile::remove(out());
        const StandinRun r = runStandin({"-o", out(), "-c", profilePath, bundle});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const QByteArray gcode = readBytes(out());
        const HeatAndFan h = readHeatAndFan(gcode);
        EXPECT_TRUE(h.faults.isEmpty()) << h.faults.join('\n').toStdString();
        EXPECT_EQ(h.temperatures, row.heated);
        EXPECT_EQ(h.fanLayer, row.fanLayer);
        EXPECT_EQ(h.printingTools, row.printing);
        EXPECT_EQ(gcode.contains("\nM107\n"), row.fanLayer > 0);
    }
}

// Input faults must exit 2, a missing slic3r 3 and a missing output folder 4, each with a stderr
// line starting 'zazirizaza: '. None may touch the earlier out.gcode, add a file to the folder or
// create the missing folder.
TEST_F(Standin, ErrorsLeaveNoOutput)
{
    const QString notZip = dir.path() + "/not.zarth";
    writeBytes(notZip, "plain text, no zip");
    const QString noManifest = dir.path() + "/nomanifest.zarth";
    // The true argument leaves manifest.json out of the zip.
    writeTestBundle(noManifest, {{"cube.stl", cubeStl(20), translation(0, 0, 0), "plastic A"}}, true);
    const QString noTriangles = dir.path() + "/empty.zarth";
    // The empty STL is left out of the zip and the other is not STL, so the manifest names objects
    // that give no triangles.
    writeTestBundle(noTriangles, {{"missing.stl", QByteArray(), translation(0, 0, 0), "plastic A"},
                                  {"junk.stl", "junk", translation(0, 0, 0), "plastic B"}});
    const QString badProfile = dir.path() + "/bad.config";
    writeBytes(badProfile, "[1, 2");
    QProcessEnvironment noSlic3r = QProcessEnvironment::systemEnvironment();
    const QString emptyBin = dir.path() + "/bin";
    QDir().mkpath(emptyBin);
    noSlic3r.insert("PATH", emptyBin);

    const struct {
        const char* what;
        QString bundle;
        QString profile;
        QString output;
        QProcessEnvironment env;
        int code;
    } cases[] = {
        {"missing bundle", dir.path() + "/none.zarth", shippedProfile(), out(), QProcessEnvironment::systemEnvironment(), 2},
        {"not a zip", notZip, shippedProfile(), out(), QProcessEnvironment::systemEnvironment(), 2},
        {"no manifest", noManifest, shippedProfile(), out(), QProcessEnvironment::systemEnvironment(), 2},
        {"no triangles", noTriangles, shippedProfile(), out(), QProcessEnvironment::systemEnvironment(), 2},
        {"unreadable profile", twoCubes(), badProfile, out(), QProcessEnvironment::systemEnvironment(), 2},
        {"missing profile", twoCubes(), dir.path() + "/none.config", out(), QProcessEnvironment::systemEnvironment(), 2},
        {"no slic3r on PATH", twoCubes(), shippedProfile(), out(), noSlic3r, 3},
        {"missing output folder", twoCubes(), shippedProfile(), dir.path() + "/no/out.gcode",
         QProcessEnvironment::systemEnvironment(), 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The marker content is rewritten each round, so every case starts from the same earlier
        // output.
        writeBytes(out(), "earlier output");
        // The file list is taken after that write, so any difference comes from the run itself.
        const QStringList before = QDir(dir.path()).entryList(QDir::Files);
        const StandinRun r = runStandin({"-j", "-o", c.output, "-c", c.profile, c.bundle}, c.env);
        EXPECT_EQ(r.exitCode, c.code);
        EXPECT_TRUE(r.err.startsWith("zazirizaza: ")) << r.err.toStdString();
        EXPECT_EQ(readBytes(out()), "earlier output");
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), before);
        EXPECT_FALSE(QFileInfo::exists(dir.path() + "/no"));
    }
    // A missing profile and bundle, and an unknown option, both exit 1.
    EXPECT_EQ(runStandin({"-j", "-o", out()}).exitCode, 1);
    EXPECT_EQ(runStandin({"-x", "-o", out(), "-c", shippedProfile(), twoCubes()}).exitCode, 1);
}

TEST_F(Standin, EstimateOnItsOutput)
{
    const StandinRun r = runStandin({"-o", out(), "-c", shippedProfile(), twoCubes()});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QRegularExpression required("Filament required: ([0-9.]+)mm");
    const auto match = required.match(QString::fromUtf8(r.out));
    ASSERT_TRUE(match.hasMatch()) << r.out.toStdString();
    const Parsed p = parse(readBytes(out()));
    GCodePrintTimeEstimater e(out());
    const double minutes = e.estimate3D();
    const double expected = 1.26 * independent3D(p);
    // The expected time must exceed one minute, so the relative tolerance is not tested on a
    // near-empty print.
    EXPECT_GT(expected, 1);
    EXPECT_NEAR(minutes, expected, expected * 0.005);
    EXPECT_NEAR(e.rightLength(), p.netE[0], 0.006);
    EXPECT_NEAR(e.leftLength(), p.netE[1], 0.006);
    const double slic3rTotal = match.captured(1).toDouble();
    EXPECT_NEAR(e.rightLength() + e.leftLength(), slic3rTotal, slic3rTotal * 0.02);
}

// Slic3r slices one centred cube directly, and the 2D estimate must match a separate modal sum
// within 0.5%. LC_ALL=C keeps decimal points as dots in the G-code.
TEST(Slic3rGCode, Estimate2DAgainstAModalEstimate)
{
    QTemporaryDir dir;
    const QString stl = dir.path() + "/cube.stl";
    ASSERT_TRUE(writeBytes(stl, cubeStl(20)));
    QProcess slic3r;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LC_ALL", "C");
    slic3r.setProcessEnvironment(env);
    slic3r.setWorkingDirectory(dir.path());
    slic3r.start("slic3r", {"--no-gui", "--print-center", "0,0", stl, "--output", dir.path() + "/cube.gcode"});
    ASSERT_TRUE(slic3r.waitForFinished(60000));
    ASSERT_EQ(slic3r.exitCode(), 0) << slic3r.readAllStandardError().toStdString();

    // Independent: every G0/G1 word, X, Y and F modal, comments dropped, feed rate from 1.
    double feed = 1, x = 0, y = 0, minutes = 0;
    bool have = false;
    for (QString line : QString::fromUtf8(readBytes(dir.path() + "/cube.gcode")).split('\n')) {
        // Everything from ';' on is dropped before the line is split.
        line = line.section(';', 0, 0);
        const QStringList w = line.split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);
        if (w.isEmpty() || (w[0] != "G1" && w[0] != "G0"))
            continue;
        double nx = x, ny = y;
        bool moves = false;
        for (const QString& word : w.mid(1)) {
            if (word[0] == 'X') { nx = word.mid(1).toDouble(); moves = true; }
            if (word[0] == 'Y') { ny = word.mid(1).toDouble(); moves = true; }
            if (word[0] == 'F') feed = word.mid(1).toDouble();
        }
        // Lines with no X or Y, such as pure Z or F changes, add nothing; a zero feed is skipped
        // rather than divided by. After 'G1 X10 F600', 'G1 Y10' adds 10/600 min.
        if (!moves || feed == 0)
            continue;
        // The first XY move only sets the position, since the start point is unknown.
        if (have)
            minutes += std::hypot(nx - x, ny - y) / feed;
        x = nx;
        y = ny;
        have = true;
    }
    EXPECT_NEAR(minutes, 9.64, 0.1);
    const double estimated = GCodePrintTimeEstimater(dir.path() + "/cube.gcode").estimate2D();
    EXPECT_NEAR(estimated, minutes, minutes * 0.005);
}

TEST(EndToEnd, StandinWriterGpxDump)
{
    MachineConfigRegistry::replaceInstanceForTesting();
    TempAppTree tree({"machine", "tools/gpx/ConfigsTemplate"});
    QDir().mkpath(tree.path() + "tools/gpx/Win_32");
    MachineConfigRegistry::instance()->setCurrentType("Vorn Duo");
    QTemporaryDir dir;
    const QString raw = dir.path() + "/modes_1.gcode";
    const StandinRun r = runStandin({"-j", "-o", raw, "-c", shippedProfile(), twoCubes()});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();

    GCodeWriter writer;
    writer.setStartEndGCode({"M136", "G21", "G90", "M82"}, {"M18", "M137"});
    writer.setGCodeFile(raw);
    writer.setPauseHeights({2});
    const QString job = dir.path() + "/OnlinePrint.gcode";
    ASSERT_TRUE(writer.writeGCodeFile(job));
    const QByteArray written = readBytes(job);
    EXPECT_TRUE(written.contains("\n; Vorn Industries\n"));
    EXPECT_FALSE(written.contains("Quorvane"));
    EXPECT_FALSE(written.contains("zazirizaza.invalid"));
    EXPECT_EQ(written.count("M322 Z2\n"), 1);

    QString error;
    const QString x3g = dir.path() + "/OnlinePrint.x3g";
    ASSERT_EQ(runGpxStep(job, x3g, &error), x3g) << error.toStdString();
    const S3gDump dump = dumpX3g(x3g);
    EXPECT_TRUE(dump.valid()) << dump.errors.toStdString();
    EXPECT_EQ(dump.count("(158)"), 1);
    EXPECT_GT(dump.count("(134) Switch to Tool 1"), 0);
    EXPECT_GT(dump.count("(134) Switch to Tool 0"), 0);
}
