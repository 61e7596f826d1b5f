// Runs one update check and one installer download in a process of its own and prints
// the kernel's memory record around the download:
//   update_download_child SERVER_URL INSTALLER_LIMIT_BYTES
// prints "before <kB> peak <kB> after <kB> error <0|1>", where before is VmHWM just
// before the download starts, peak VmHWM and after VmRSS once it has ended.
#include "TolvexUpdate.h"

#include <QCoreApplication>
#include <QFile>
#include <QNetworkProxy>
#include <QSettings>
#include <QTimer>
#include <cstdio>

namespace {

qint64 statusKiB(const char* key)
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication::setOrganizationName("harlund");
    QCoreApplication::setApplicationName("Tolvex");
    QCoreApplication::setApplicationVersion("1.3.0.6");
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s SERVER_URL INSTALLER_LIMIT_BYTES\n", argv[0]);
        return 2;
    }
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    QSettings().setValue("updateServerUrl", QString::fromLocal8Bit(argv[1]));

    TolvexUpdate updater;
    TolvexUpdate::Limits limits;
    limits.installerBytes = QByteArray(argv[2]).toLongLong();
    updater.setLimits(limits);

    qint64 before = -1;
    int result = 0;
    QObject::connect(&updater, &TolvexUpdate::findNewVersion, &app, [&](const QString& version, bool error) {
        if (error || version == QLatin1String(TolvexUpdate::noNewVersion)) {
            std::fprintf(stderr, "check failed: %s\n", qUtf8Printable(updater.failureText()));
            QCoreApplication::exit(3);
            return;
        }
        // Queued, so the check's reply is gone before the baseline is taken.
        QTimer::singleShot(0, &updater, [&] {
            before = statusKiB("VmHWM:");
            updater.downloadNewVersion();
        });
    });
    QObject::connect(&updater, &TolvexUpdate::downloadNewVersionFinished, &app, [&](bool error) {
        result = error ? 1 : 0;
        if (error)
            std::fprintf(stderr, "download failed: %s\n", qUtf8Printable(updater.failureText()));
        // Let deferred deletes run: what stays after them is what the program keeps.
        QTimer::singleShot(0, &app, [] { QCoreApplication::exit(0); });
    });
    updater.checkNewVersion();
    const int code = app.exec();
    if (code != 0)
        return code;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    std::printf(
        "before %lld peak %lld after %lld error %d\n", before, statusKiB("VmHWM:"), statusKiB("VmRSS:"), result);
    return 0;
}
