// Runs one writer of a user's file under a file-size limit (SIGXFSZ ignored, so writes
// past the limit fail with EFBIG as on a full disk), for the size-limit test.
//   write_under_limit LIMIT APPDIR KIND ARGS...
//     LIMIT   the soft RLIMIT_FSIZE in bytes, or "none"
//     stl TARGET FACETS          the workspace's binary STL writer
//     gcode TARGET INPUT         the G-code writer, between two start and end lines
//     copy TARGET SOURCE         copyFileAtomically (the Slic3r G-code export, a new profile)
//     x3g TARGET INPUT           the gpx step for Vorn Solo
//     slic3r-ini TYPE KEY VALUE  the Slic3r settings of a machine type, saved
//     machine TYPE STEPS_X       the calibration's save of a machine profile
//     settings ENTRY...          each entry put first in the recent files and synced
//     exec PROGRAM ARGS...       runs a program (the bundle tool) under the limit
// Exit code: 0 written, 1 the writer reported a failure (on stderr), 2 bad use.
#include "AtomicFileWriter.h"
#include "Folders.h"
#include "GCodeWriter.h"
#include "MachineConfig.h"
#include "MachineConfigRegistry.h"
#include "SettingsStore.h"
#include "Slice3rConfig.h"
#include "StlMeshWriter.h"
#include "X3GConvert.h"

#include <QCoreApplication>
#include <QSettings>
#include <QStringList>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

using namespace irr;

namespace {

int report(bool ok, const QString& error)
{
    if (!ok)
        std::fprintf(stderr, "%s\n", qPrintable(error.isEmpty() ? QStringLiteral("failed") : error));
    return ok ? 0 : 1;
}

// A fan of facets around the origin, the same for the same count.
int writeStl(const QString& target, int facets)
{
    auto* buffer = new scene::SMeshBuffer;
    buffer->Vertices.push_back(video::S3DVertex(0, 0, 0, 0, 0, 1, video::SColor(255, 255, 255, 255), 0, 0));
    for (int i = 0; i <= facets; ++i)
        buffer->Vertices.push_back(
            video::S3DVertex(f32(i), f32(i * i % 7), 1, 0, 0, 1, video::SColor(255, 255, 255, 255), 0, 0));
    for (int i = 0; i < facets; ++i) {
        buffer->Indices.push_back(0);
        buffer->Indices.push_back(u16(i + 1));
        buffer->Indices.push_back(u16(i + 2));
    }
    auto* mesh = new scene::SMesh;
    mesh->addMeshBuffer(buffer);
    buffer->drop();
    QString error;
    const bool ok = writeBinaryStl(mesh, target, &error);
    mesh->drop();
    // As the main window shows it.
    return report(ok, QStringLiteral("%1: %2").arg(target, error));
}

int writeGCode(const QString& target, const QString& input)
{
    GCodeWriter writer;
    writer.setStartEndGCode({"M136", "G21"}, {"M137", "M18"});
    writer.setPauseHeights({});
    writer.setGCodeFile(input);
    QString error;
    const bool ok = writer.writeGCodeFile(target, &error);
    return report(ok, error);
}

int writeX3g(const QString& target, const QString& input)
{
    MachineConfigRegistry::instance()->setCurrentType(QStringLiteral("Vorn Solo"));
    X3GConvert convert;
    const bool ok = !convert.convert(QStringList{input, target}, nullptr).isEmpty();
    return report(ok, convert.lastError());
}

int saveSlic3rIni(const QString& type, const QString& key, const QString& value)
{
    MachineConfig machine(type);
    Slice3rConfig config(&machine);
    if (!config.hasUserFile() || !config.setUserValue(key, value))
        return report(false, QStringLiteral("no user ini to change"));
    const bool ok = config.save();
    return report(ok, config.lastError());
}

int saveMachine(const QString& type, double stepsX)
{
    MachineConfig machine(type);
    if (!machine.isLoaded())
        return 2;
    machine.setStepsPerMmX(stepsX);
    QString error;
    const bool ok = machine.saveJson(&error);
    return report(ok, error);
}

int storeRecentFiles(const QStringList& entries)
{
    bool ok = true;
    for (const QString& entry : entries) {
        QSettings settings;
        QStringList files = settings.value("recentFileList").toStringList();
        files.removeAll(entry);
        files.prepend(entry);
        while (files.size() > 10)
            files.removeLast();
        settings.setValue("recentFileList", files);
        ok = SettingsStore::sync(settings) && ok;
    }
    return report(ok, QStringLiteral("not every entry was stored"));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4)
        return 2;
    const QString limit = QString::fromLocal8Bit(argv[1]);
    if (limit != QLatin1String("none")) {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit small {};
        getrlimit(RLIMIT_FSIZE, &small);
        small.rlim_cur = limit.toULongLong();
        if (setrlimit(RLIMIT_FSIZE, &small) != 0)
            return 2;
    }
    if (std::string(argv[3]) == "exec") {
        execv(argv[4], argv + 4);
        return 2;
    }

    SettingsStore::install();
    QCoreApplication::setOrganizationName("harlund");
    QCoreApplication::setApplicationName("Tolvex");
    QCoreApplication app(argc, argv);
    setAppDirPathForTesting(QString::fromLocal8Bit(argv[2]));
    const QString kind = QString::fromLocal8Bit(argv[3]);
    QStringList args;
    for (int i = 4; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);

    if (kind == "stl" && args.size() == 2)
        return writeStl(args[0], args[1].toInt());
    if (kind == "gcode" && args.size() == 2)
        return writeGCode(args[0], args[1]);
    if (kind == "copy" && args.size() == 2) {
        QString error;
        const bool ok = copyFileAtomically(args[1], args[0], &error);
        return report(ok, error);
    }
    if (kind == "x3g" && args.size() == 2)
        return writeX3g(args[0], args[1]);
    if (kind == "slic3r-ini" && args.size() == 3)
        return saveSlic3rIni(args[0], args[1], args[2]);
    if (kind == "machine" && args.size() == 2)
        return saveMachine(args[0], args[1].toDouble());
    if (kind == "settings" && !args.isEmpty())
        return storeRecentFiles(args);
    return 2;
}
