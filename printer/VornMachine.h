#pragma once

#include "PrinterTiming.h"

#include <QElapsedTimer>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QWaitCondition>
#include <atomic>
#include <deque>
#include <memory>

class Direct;
class VornBaseDriver;
class VornKordoSailfish;

enum MachineState { Disconnected = 0, Connecting = 1, Ready = 2, Printing = 3, Paused = 4 };

enum MachineCommandCode { PrintFile = 5, PausePrint = 9, ResumePrint = 10, CancelPrint = 12, RunDriverCommand = 13 };

enum MachineTypeUpdate { TypeIdentified = 0, ChosenPortConnected = 1, ConnectionLost = 2, ChosenPortFailed = 10 };

enum PrintProcessCode { Slicing = -1, PrintStarted = 0, PrintPaused = 1, PrintResumed = 2, PrintEnded = 3 };

// A command run against the driver on the printer thread.
class DriverCommand {
public:
    virtual ~DriverCommand() = default;
    virtual void execute(VornBaseDriver* driver) = 0;
};

class ReadTemperature : public DriverCommand {
public:
    void execute(VornBaseDriver* driver) override;
};

// A queued request. Move-only: the driver command has exactly one owner.
struct VornMachineCommand {
    explicit VornMachineCommand(int code, const QString& path = QString(),
                                std::unique_ptr<DriverCommand> command = nullptr);
    VornMachineCommand(VornMachineCommand&& other) noexcept;
    VornMachineCommand& operator=(VornMachineCommand&& other) noexcept;
    ~VornMachineCommand();

    int code = 0;
    std::unique_ptr<DriverCommand> command;
    QString path;
};

// The printer worker: finds and identifies the printer, runs queued requests, streams
// the job and polls temperatures. All serial I/O happens on this thread.
class VornMachineThread : public QThread {
    Q_OBJECT
public:
    explicit VornMachineThread(QObject* parent = nullptr);
    ~VornMachineThread() override;

    // Call before start().
    void setTiming(const PrinterTiming& timing);
    const PrinterTiming& printerTiming() const { return timing; }

    MachineState state() const;
    bool isReady() const;
    bool isConnected() const;

    void choosePort(const QString& name);
    void clearChosenPort();

    void schedule(VornMachineCommand command);
    // Codes of the requests still queued, oldest first.
    QList<int> queuedCodes() const;
    // Paths of the requests still queued, oldest first ("" for requests without one).
    QStringList queuedPaths() const;

    void stop();

signals:
    void updateMachineTypeFor(int umtf);
    void processOnlinePrint(int processcode);
    void processOnlinePercent(int value);

protected:
    void run() override;

private:
    bool dequeue(VornMachineCommand& command);
    void setState(MachineState newState);
    void scanAndConnect();
    void executeCommand(VornMachineCommand& command);
    void dropDriver();
    void idleWait(int ms);

    std::atomic<bool> running{true};
    QElapsedTimer clock;
    qint64 lastPollMs = 0;
    bool pollEnabled = true;
    PrinterTiming timing;
    std::unique_ptr<Direct> job;
    mutable QMutex queueMutex;
    std::deque<VornMachineCommand> queue;
    QWaitCondition wake;
    std::unique_ptr<VornKordoSailfish> driver;

    mutable QMutex stateMutex;
    MachineState currentState = Disconnected;
    QString chosenPort;
    bool portChosen = false;
    bool wasConnected = false;
    bool clearRequest = false;

    // The connection being made was started by a port choice.
    bool connectingFromChoice = false;
    int lastPercent = 0;
};

// The single printer object.
class VornMachine : public QObject {
    Q_OBJECT
public:
    explicit VornMachine(QObject* parent = nullptr);
    ~VornMachine() override;

    void printFile(const QString& path);
    void pausePrint();
    void resumePrint();
    void cancelPrint();

    VornMachineThread thread;
};

extern VornMachine* machineInstance;
