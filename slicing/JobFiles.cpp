#include "JobFiles.h"

#include "PrivateTemp.h"

#include <QFile>
#include <cerrno>
#include <random>
#include <sys/stat.h>

QString createPrivateSubFolder(const QString& prefix)
{
    const QString dir = privateTempDirPath();
    if (dir.isEmpty())
        return QString();
    static unsigned next = std::random_device()() % 100000;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const QString folder = dir + prefix + QString::number(next++) + '/';
        if (::mkdir(QFile::encodeName(folder).constData(), 0700) == 0)
            return folder;
        if (errno != EEXIST)
            return QString();
    }
    return QString();
}

JobFiles createJobFiles(const QString& baseName)
{
    JobFiles job;
    job.folder = createPrivateSubFolder(QStringLiteral("job-"));
    if (job.folder.isEmpty())
        return job;
    job.gcodePath = job.folder + baseName + ".gcode";
    job.x3gPath = job.folder + baseName + ".x3g";
    return job;
}

QString createSlicerOutputPath()
{
    return createPrivateTempFile(QStringLiteral("modes_%d.gcode"));
}
