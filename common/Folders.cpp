/*
 * Resolves the application's folders from two roots, each of which a test can replace under one
 * mutex. The application root is the override if set, else Qt's application folder, else the
 * folder of the file /proc/self/exe resolves to. The user-data root is its override, else a fixed
 * path under home. Folders under the application append a relative path to its root, normalise it
 * with asFolder and log it; the profiles folder appends to the user-data root and is logged the
 * same way.
 */
#include "Folders.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QMutex>
#include <QMutexLocker>

namespace {

// Both overrides are read and written only while holding this lock.
QMutex overrideMutex;
QString appDirOverride;
QString userDataOverride;

// Absolute, cleaned, forward slashes, exactly one trailing "/".
QString asFolder(const QString& path)
{
    // cleanPath collapses "//" and ".." and drops a trailing slash. For example,
    // "/opt/app//bin/../media/" becomes "/opt/app/media", and "/" is added back below.
    QString clean = QDir::cleanPath(QDir(path).absolutePath());
    while (clean.size() > 1 && clean.endsWith('/'))
        clean.chop(1);
    // The root "/" already ends in a slash, so it is returned unchanged instead of becoming "//".
    return clean == "/" ? clean : clean + '/';
}

QString traced(const char* name, const QString& path)
{
    qDebug().noquote() << name << path;
    return path;
}

QString underApp(const char* name, const QString& relative)
{
    return traced(name, asFolder(appDirPath() + relative));
}

} // namespace

QString appDirPath()
{
    {
        // The lock is scoped to this block, so it is released before Qt is asked.
        QMutexLocker lock(&overrideMutex);
        // An empty override means none is set, which is how passing "" restores the default.
        if (!appDirOverride.isEmpty())
            return asFolder(appDirOverride);
    }
    if (QCoreApplication::instance())
        return asFolder(QCoreApplication::applicationDirPath());
    // Before the application object exists: the folder of the running program.
    return asFolder(QFileInfo(QFileInfo("/proc/self/exe").canonicalFilePath()).path());
}

void setAppDirPathForTesting(const QString& path)
{
    QMutexLocker lock(&overrideMutex);
    appDirOverride = path;
}

QString userDataDirPath()
{
    // Only the override is normalised. The default is the home folder with a literal suffix, and
    // it is returned as it stands.
    QMutexLocker lock(&overrideMutex);
    if (!userDataOverride.isEmpty())
        return asFolder(userDataOverride);
    return QDir::homePath() + "/AppData/Local/Tolvex/";
}

void setUserDataDirPathForTesting(const QString& path)
{
    QMutexLocker lock(&overrideMutex);
    userDataOverride = path;
}

QString mediaDirPath() { return underApp("mediaDirPath:", "/media"); }
QString examplesDirPath() { return underApp("examplesDirPath:", "/examples"); }
QString helpDirPath()
{
    // QLocale's name has the form "de_DE", which gives <app>/media/help/de_DE/.
    return underApp("helpDirPath:", "/media/help/" + QLocale::system().name());
}
QString machineDirPath() { return underApp("machineDirPath:", "/machine"); }
QString gpxTemplateDirPath() { return underApp("gpxTemplateDirPath:", "/tools/gpx/ConfigsTemplate"); }
QString gpxDirPath() { return underApp("gpxDirPath:", "/tools/gpx/Win_32"); }
QString mixToolDirPath() { return underApp("mixToolDirPath:", "/tools/mix_tools/Win7_32"); }
QString meshFixDirPath() { return underApp("meshFixDirPath:", "/tools/meshfix/Win7_32"); }
QString slicerDirPath() { return underApp("slicerDirPath:", "/tools/slicer"); }
QString slicerProgramDirPath()
{
    return underApp("slicerProgramDirPath:", "/tools/slicer/zazirizaza/Win7_32");
}
QString slicerConfigDirPath()
{
    return underApp("slicerConfigDirPath:", "/tools/slicer/zazirizaza/Configs");
}
QString slic3rDirPath() { return underApp("slic3rDirPath:", "/tools/slicer/slic3r"); }
QString slic3rProgramDirPath()
{
    return underApp("slic3rProgramDirPath:", "/tools/slicer/slic3r/Windows/Slic3r");
}
// Not passed through asFolder; it ends in "/" because userDataDirPath() does.
QString profilesDirPath() { return traced("profilesDirPath:", userDataDirPath() + "Profiles/"); }
