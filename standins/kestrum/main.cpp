// Kestrum: shows a summary of a G-code file until closed or terminated.
#include "GCodeSummary.h"
#include "tolvex_config.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QSocketNotifier>
#include <QVBoxLayout>
#include <QWidget>
#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

#if TOLVEX_TEST_HOOKS
void recordStart(int argc, char** argv)
{
    const QByteArray target = qgetenv("TOLVEX_PREVIEW_RECORD");
    if (target.isEmpty())
        return;
    QJsonArray args;
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    const QJsonObject record{{"pid", static_cast<qint64>(::getpid())},
                             {"args", args},
                             {"cwd", QDir::currentPath()}};
    QFile file(QFile::decodeName(target));
    if (file.open(QIODevice::Append))
        file.write(QJsonDocument(record).toJson(QJsonDocument::Compact) + '\n');
}
#endif

int signalPipe[2] = {-1, -1};

// Only writes a byte: the event loop reads it and quits.
void onTerminate(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &byte, 1);
}

} // namespace

int main(int argc, char** argv)
{
    // First of all, so a terminate that comes while the window is still being made ends the
    // program normally too: the byte waits in the pipe until the event loop runs.
    const bool piped = ::pipe(signalPipe) == 0;
    if (piped)
        std::signal(SIGTERM, onTerminate);
#if TOLVEX_TEST_HOOKS
    recordStart(argc, argv);
#endif
    if (argc != 2) {
        std::fputs("usage: Kestrum <file.gcode>\n", stderr);
        return 1;
    }
    QApplication app(argc, argv);
    const QString path = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    if (piped) {
        auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
        QObject::connect(notifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    }

    QWidget window;
    window.setWindowTitle(QStringLiteral("Kestrum - %1").arg(QFileInfo(path).fileName()));
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(path));
    GCodeSummary summary;
    auto* body = new QLabel(summarizeGCode(path, summary) ? summaryText(summary)
                                                          : QStringLiteral("Cannot read %1").arg(path));
    body->setObjectName("summary");
    layout->addWidget(body);
    window.resize(420, 220);
    window.show();
    app.exec();
    return 0;
}
