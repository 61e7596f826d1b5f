/*
 * Creates uniquely numbered, owner-only folders inside the private temporary folder for slicer
 * runs and job files, and the slicer's output file.
 */
#include "JobFiles.h"

#include "PrivateTemp.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <random>
#include <sys/stat.h>

QString createPrivateSubFolder(const QString& prefix, QString* error)
{
    const QString dir = privateTempDirPath(error);
    if (dir.isEmpty())
        return QString();
    // The counter is static, so calls share one sequence that starts at a random number below
    // 100000.
    static unsigned next = std::random_device()() % 100000;
    int why = EEXIST;
    // mkdir fails with EEXIST on a taken number, so up to 1000 numbers are tried in turn; any
    // other error stops at once.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const QString folder = dir + prefix + QString::number(next++) + '/';
        if (::mkdir(QFile::encodeName(folder).constData(), 0700) == 0)
            return folder;
        why = errno;
        if (why != EEXIST)
            break;
    }
    if (error)
        *error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(dir), qt_error_string(why));
    return QString();
}

JobFiles createJobFiles(const QString& baseName, QString* error)
{
    JobFiles job;
    job.folder = createPrivateSubFolder(QStringLiteral("job-"), error);
    if (job.folder.isEmpty())
        return job;
    job.gcodePath = job.folder + baseName + ".gcode";
    job.x3gPath = job.folder + baseName + ".x3g";
    return job;
}

QString createSlicerOutputPath(QString* error)
{
    return createPrivateTempFile(QStringLiteral("modes_%d.gcode"), error);
}
