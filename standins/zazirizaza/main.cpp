// Stand-in for the own slicer "zazirizaza": slices a bundle with Debian's Slic3r and
// writes the own slicer's G-code form, with JSON progress lines under "-j".
//
//   zazirizaza [-j] -o OUTPUT.gcode -c PROFILE.config BUNDLE.zarth   (any order)
//
// Exit codes: 0 done, 1 usage, 2 bundle or profile unusable, 3 Slic3r missing or
// failed, 4 output not writable, 128 + the signal when ended by SIGTERM, SIGINT or SIGHUP
// (Slic3r ended with it, the temporary folder removed, no output written).
#include "GCodeRewrite.h"
#include "GroupedProcess.h"
#include "PlateBundle.h"
#include "Slic3rJob.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <csignal>
#include <cstdio>
#include <unistd.h>
#include <utility>

namespace {

// kStopped is a base value. A stop returns 128 plus the signal number, e.g. 143 for SIGTERM (15).
enum ExitCode { kDone = 0, kUsage = 1, kInputUnusable = 2, kSlic3rFailed = 3, kOutputFailed = 4, kStopped = 128 };

// Written only by the handler in this process; 0 means no stop was asked for. main and runSlic3r
// poll it between stages.
volatile sig_atomic_t stopSignal = 0;
// Recorded before the handler is installed, so the handler can tell this process from a forked
// child.
pid_t ownPid = 0;

void onStopSignal(int signal)
{
    // Slic3r between fork and exec: it ends as the signal would end it.
    if (::getpid() != ownPid) {
        ::signal(signal, SIG_DFL);
        ::raise(signal);
        return;
    }
    // In this process the handler only records the signal, and the polling code acts on it outside
    // the handler.
    stopSignal = signal;
}

void catchStopSignals()
{
    ownPid = ::getpid();
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART lets calls interrupted by the signal resume rather than fail, since stops are
    // acted on by polling.
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal, &action, nullptr);
}

int stopped()
{
    std::fprintf(stderr, "zazirizaza: stopped by signal %d\n", static_cast<int>(stopSignal));
    // Called only once stopSignal is set, so the sum is 128 plus that signal.
    return kStopped + stopSignal;
}

struct Arguments {
    bool json = false;
    QString output;
    QString profile;
    QString bundle;
};

// Writes each percent at most once and only when it rises, so stages may report the same value
// again without repeated lines. stdout is flushed after each line so a reading process sees it at
// once.
class Progress {
public:
    explicit Progress(bool json) : json(json) {}
    bool isJson() const { return json; }
    void report(int percent, const char* stage)
    {
        if (percent <= last)
            return;
        last = percent;
        if (json)
            std::printf("{\"totalPercentComplete\": %d}\n", percent);
        else
            std::printf("%3d%% %s\n", percent, stage);
        std::fflush(stdout);
    }

private:
    bool json;
    int last = -1;
};

int fail(int code, const QString& message)
{
    std::fprintf(stderr, "zazirizaza: %s\n", qPrintable(message));
    return code;
}

bool parseArguments(const QStringList& args, Arguments& a)
{
    // Starts at 1 to skip the program name. -o and -c take the next argument, and a repeated one
    // replaces the earlier value. Any other word starting with a dash, or a second bundle, fails
    // the parse. For example, "a.zarth -j -o x -c p" parses.
    for (int i = 1; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (arg == "-j") {
            a.json = true;
        } else if (arg == "-o" || arg == "-c") {
            if (i + 1 >= args.size())
                return false;
            (arg == "-o" ? a.output : a.profile) = args[++i];
        } else if (arg.startsWith('-') || !a.bundle.isEmpty()) {
            return false;
        } else {
            a.bundle = arg;
        }
    }
    return !a.output.isEmpty() && !a.profile.isEmpty() && !a.bundle.isEmpty();
}

// Slic3r's stage lines, each with its own share of the 10 to 90 span.
int stagePercent(const QByteArray& line)
{
    // Table order decides which entry a line matches first. A line matching none gives 0, which
    // never raises the reported percent.
    static const std::pair<const char*, int> stages[] = {
        {"=> Processing triangulated mesh", 20}, {"=> Generating perimeters", 30},
        {"=> Preparing infill", 40},             {"=> Infilling layers", 50},
        {"=> Generating support material", 60}, {"=> Generating skirt", 70},
        {"=> Generating brim", 75},              {"=> Exporting G-code", 85},
    };
    for (const auto& stage : stages) {
        if (line.contains(stage.first))
            return stage.second;
    }
    return 0;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // Fails on a short write as well as when the file can't be opened.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

int runSlic3r(const QString& workDir, Progress& progress, QString& error)
{
    // Looked up only on PATH.
    const QString slic3r = QStandardPaths::findExecutable("slic3r");
    if (slic3r.isEmpty()) {
        error = "slic3r not found on PATH";
        return kSlic3rFailed;
    }
    // Slic3r stays in our process group, which Tolvex ends as a whole.
    GroupedProcess process(GroupedProcess::ParentGroup);
    process.setWorkingDirectory(workDir);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Slic3r runs under the C locale whatever the user's locale, so its number formatting does not
    // follow the user's settings.
    env.insert("LC_ALL", "C");
    process.setProcessEnvironment(env);
    // The AMF is the model, --load reads the ini, and --dont-arrange keeps the plate's positions.
    // All three files lie in workDir.
    process.start(slic3r, {"--no-gui", "--dont-arrange", workDir + "/plate.amf", "--load", workDir + "/plate.ini",
                           "--output", workDir + "/raw.gcode"});
    if (!process.waitForStarted(30000)) {
        error = "slic3r could not be started: " + process.errorString();
        return kSlic3rFailed;
    }
    progress.report(10, "slicing");
    // Only the highest stage seen counts: Slic3r names "Infilling layers" first of all.
    int highest = 10;
    // Reads only whole lines, so a partial line waits for a later call. In plain mode, "Filament
    // required" lines are copied to stdout.
    auto readLines = [&] {
        while (process.canReadLine()) {
            const QByteArray line = process.readLine();
            // Plain mode passes Slic3r's own filament figure on.
            if (!progress.isJson() && line.startsWith("Filament required")) {
                std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stdout);
                std::fflush(stdout);
            }
            const int percent = stagePercent(line);
            if (percent > highest) {
                highest = percent;
                progress.report(percent, "slicing");
            }
        }
    };
    // A stop signal is seen here within the wait's 100 ms; Slic3r is then ended below.
    while (process.state() != QProcess::NotRunning && !stopSignal) {
        process.waitForReadyRead(100);
        readLines();
    }
    if (stopSignal) {
        process.endGroup();
        return kStopped;
    }
    // Reached only without a stop. It waits with no time limit, then reads whatever output came
    // after the last poll.
    process.waitForFinished(-1);
    readLines();
    const QByteArray errors = process.readAllStandardError();
    // A crash, a nonzero exit or a missing raw.gcode each count as failure. Slic3r's stderr is
    // passed on only in that case.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0
        || !QFileInfo(workDir + "/raw.gcode").isFile()) {
        std::fwrite(errors.constData(), 1, static_cast<size_t>(errors.size()), stderr);
        error = QStringLiteral("slic3r failed (exit code %1)").arg(process.exitCode());
        return kSlic3rFailed;
    }
    progress.report(90, "sliced");
    return kDone;
}

} // namespace

int main(int argc, char** argv)
{
    // Installed before anything else, so a stop at any point is recorded instead of ending the
    // process at once.
    catchStopSignals();
    QCoreApplication app(argc, argv);
    Arguments args;
    if (!parseArguments(app.arguments(), args))
        return fail(kUsage, "usage: zazirizaza [-j] -o OUTPUT.gcode -c PROFILE.config BUNDLE.zarth");
    Progress progress(args.json);
    progress.report(0, "started");

    QFile profileFile(args.profile);
    if (!profileFile.open(QIODevice::ReadOnly))
        return fail(kInputUnusable, "cannot read the profile " + args.profile);
    const QJsonDocument profileDoc = QJsonDocument::fromJson(profileFile.readAll());
    if (!profileDoc.isObject())
        return fail(kInputUnusable, "the profile " + args.profile + " is no JSON object");
    const QJsonObject profile = profileDoc.object();

    PlateBundle plate;
    QString error;
    if (!readPlateBundle(args.bundle, plate, error))
        return fail(kInputUnusable, error);
    for (const QString& warning : plate.warnings)
        std::fprintf(stderr, "zazirizaza: warning: %s\n", qPrintable(warning));
    // A bundle can be read yet give nothing, e.g. when every mesh entry is missing or holds no
    // triangles.
    if (plate.triangleCount() == 0)
        return fail(kInputUnusable, "the bundle " + args.bundle + " holds no triangles");
    progress.report(5, "bundle read");
    if (stopSignal)
        return stopped();

    // The XXXXXX becomes a unique name. The folder and its files are removed when work goes out of
    // scope, which happens on every return below.
    QTemporaryDir work(QDir::tempPath() + "/zazirizaza-XXXXXX");
    if (!work.isValid())
        return fail(kSlic3rFailed, "no private temporary folder");
    if (!writeFile(work.path() + "/plate.amf", plateAmf(plate)) || !writeFile(work.path() + "/plate.ini", slic3rIni(profile, plate)))
        return fail(kSlic3rFailed, "cannot write Slic3r's input files");
    if (stopSignal)
        return stopped();
    const int sliced = runSlic3r(work.path(), progress, error);
    // Checked before the result, so a stop during slicing returns 128 plus the signal rather than
    // the bare kStopped from runSlic3r.
    if (stopSignal)
        return stopped();
    if (sliced != kDone)
        return fail(sliced, error);

    QFile raw(work.path() + "/raw.gcode");
    if (!raw.open(QIODevice::ReadOnly))
        return fail(kSlic3rFailed, "cannot read Slic3r's G-code");
    const QByteArray gcode = rewriteGCode(raw.readAll(), rewriteSettings(profile));
    progress.report(95, "rewritten");

    QSaveFile output(args.output);
    // QSaveFile writes to a temporary file and renames it over OUTPUT only on commit. Without the
    // direct-write fallback it never writes into OUTPUT itself, so a stop or a failure leaves any
    // old OUTPUT as it was.
    output.setDirectWriteFallback(false);
    // Unbuffered: a buffered last part would fail unreported inside commit().
    if (!output.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || output.write(gcode) != gcode.size())
        return fail(kOutputFailed, "cannot write " + args.output + ": " + output.errorString());
    // A stop that arrived while writing discards the temporary file, so no output appears.
    if (stopSignal) {
        output.cancelWriting();
        return stopped();
    }
    if (!output.commit())
        return fail(kOutputFailed, "cannot write " + args.output + ": " + output.errorString());
    progress.report(100, "done");
    return kDone;
}
