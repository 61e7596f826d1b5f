#pragma once

#include <QObject>
#include <QVector>

class QSocketNotifier;

// SIGTERM, SIGINT and SIGHUP delivered as a Qt signal on the thread that installed them,
// so that everything ending the program runs from its event loop. The handlers only write
// the signal's number to a pipe, which a socket notifier reads; they stay installed until
// this object is destroyed, so a repeated signal is reported again and never kills the
// program half-way through its stop. A signal ignored at install (nohup) stays ignored.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    // Puts the dispositions found at install back.
    ~TerminationSignals() override;

    // Installs the handlers; one object at a time per process (the pipe is the process's
    // and stays open). False, with nothing installed, when the pipe cannot be made or
    // another object holds the handlers.
    bool install();

    // SIGTERM, SIGINT and SIGHUP.
    static QVector<int> handledSignals();

signals:
    void terminationRequested(int signal);

private:
    void readPending();

    QSocketNotifier* notifier = nullptr;
    int readFd = -1;
    bool installed = false;
};
