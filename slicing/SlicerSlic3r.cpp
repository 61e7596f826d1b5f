/*
 * Drives one Slic3r run per slice call through a fresh Slice3rGCodeConvert, passing its progress
 * on as the "slicing" stage. sliceToX3g waits for that run in a local event loop, then hands the
 * G-code to the gpx step. The busy and stopRequested flags tie stopSlicing to the sliceToX3g in
 * progress.
 */
#include "SlicerSlic3r.h"

#include "PrivateTemp.h"
#include "Slice3rConfig.h"
#include "Slice3rGCodeConvert.h"
#include "SliceProgress.h"
#include "X3GConvert.h"

#include <QEventLoop>
#include <QFile>

SlicerSlic3r::SlicerSlic3r() = default;

SlicerSlic3r::~SlicerSlic3r() = default;

QString SlicerSlic3r::name() const
{
    return QStringLiteral("slic3r");
}

QString SlicerSlic3r::slice(QStringList files, SliceProgress* progressListener)
{
    // The check lets a new slice through once the last converter has ended, which is how
    // sliceToX3g, already busy, reaches this point.
    if (busy && runConverter && !runConverter->hasEnded()) {
        error = tr("A slicing run is already in progress.");
        return QString();
    }
    listener = progressListener;
    if (files.isEmpty()) {
        error = tr("No models to slice.");
        return QString();
    }
    QString iniPath = Slice3rConfigRegistry::instance()->currentUserIniPath(&error);
    if (iniPath.isEmpty())
        return QString();
    QString why;
    const QString gcodePath = createPrivateTempFile(QStringLiteral("TolvexModels_%d.gcode"), &why);
    if (gcodePath.isEmpty()) {
        error = tr("The temporary G-code file could not be created: %1").arg(why);
        return QString();
    }
    // Example: files a.stl and b.stl give "--merge --dont-arrange a.stl b.stl --load <ini>
    // --output <gcode>".
    QStringList arguments{QStringLiteral("--merge"), QStringLiteral("--dont-arrange")};
    arguments << files << QStringLiteral("--load") << iniPath << QStringLiteral("--output") << gcodePath;
    error.clear();
    // A new converter each time, since a converter runs only once.
    runConverter = std::make_shared<Slice3rGCodeConvert>();
    runConverter->convert(arguments, this);
    return gcodePath;
}

QString SlicerSlic3r::sliceToX3g(QStringList files, SliceProgress* progressListener)
{
    if (busy) {
        error = tr("A slicing run is already in progress.");
        return QString();
    }
    busy = true;
    stopRequested = false;
    // Release clears busy on every return below, so a failed or stopped call does not block the
    // next one.
    struct Release {
        bool& flag;
        ~Release() { flag = false; }
    } release{busy};

    const QString gcodePath = slice(files, progressListener);
    if (gcodePath.isEmpty())
        return QString();
    // The local copy keeps the converter alive through the loop even if runConverter is replaced
    // meanwhile.
    const std::shared_ptr<Slice3rGCodeConvert> run = runConverter;
    if (!run->hasEnded()) {
        QEventLoop loop;
        connect(run.get(), &Slice3rGCodeConvert::runEnded, &loop, &QEventLoop::quit);
        loop.exec();
    }
    // Leaving the loop without the run's end (an application quit) counts as a stop.
    if (!run->hasEnded())
        run->stop();
    if (!run->succeeded()) {
        error = run->errorText();
        QFile::remove(gcodePath);
        return QString();
    }
    QString why;
    const QString x3gPath = createPrivateTempFile(QStringLiteral("TolvexModels_%d.x3g"), &why);
    if (x3gPath.isEmpty()) {
        error = tr("The temporary X3G file could not be created: %1").arg(why);
        return QString();
    }
    x3gConverter = std::make_shared<X3GConvert>();
    const QString result = x3gConverter->convert(QStringList{gcodePath, x3gPath}, nullptr);
    // A stop recorded while busy discards the X3G file even when gpx succeeded.
    if (stopRequested) {
        error = tr("Slicing was stopped.");
        QFile::remove(x3gPath);
        return QString();
    }
    if (result.isEmpty()) {
        error = x3gConverter->lastError();
        QFile::remove(x3gPath);
        return QString();
    }
    return result;
}

void SlicerSlic3r::progress(double percent, QStringList messages)
{
    if (listener)
        listener->progress(QStringLiteral("slicing"), percent, messages);
}

void SlicerSlic3r::stopSlicing()
{
    if (busy)
        stopRequested = true;
    if (runConverter && !runConverter->hasEnded())
        runConverter->stop();
}
