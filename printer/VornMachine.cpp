/*
 * Runs the printer connection on its own thread. Other threads only append commands to a queue
 * guarded by queueMutex, or set flags under stateMutex. The run loop scans for and opens a port
 * while Disconnected and initializes the driver while Connecting. It then drains the queue,
 * schedules temperature polls, steps the print job, and drops the driver on a port error. idleWait
 * blocks on the wake condition, so schedule and stop cut its sleep short. The job is always
 * released before the driver it streams through.
 */
#include "VornMachine.h"

#include "SerialPortLink.h"
#include "VornKordoSailfish.h"
#include "X3GJob.h"
#include "serialports.h"

#include <QDebug>
#include <QMutexLocker>

VornMachine* machineInstance = nullptr;

void ReadTemperature::execute(VornBaseDriver* driver)
{
    driver->readTemperatures();
    driver->afterTemperatures();
}

VornMachineCommand::VornMachineCommand(int commandCode, const QString& filePath,
                                       std::unique_ptr<DriverCommand> driverCommand)
    : code(commandCode), command(std::move(driverCommand)), path(filePath)
{
    qDebug() << "VornMachineCommand";
}

// The moved-from record is marked not live, so only the record that owns the command logs its
// destruction.
VornMachineCommand::VornMachineCommand(VornMachineCommand&& other) noexcept
    : code(other.code), command(std::move(other.command)), path(std::move(other.path))
{
    other.live = false;
}

VornMachineCommand& VornMachineCommand::operator=(VornMachineCommand&& other) noexcept
{
    code = other.code;
    command = std::move(other.command);
    path = std::move(other.path);
    live = true;
    other.live = false;
    return *this;
}

VornMachineCommand::~VornMachineCommand()
{
    if (live)
        qDebug() << "~VornMachineCommand";
}

VornMachineThread::VornMachineThread(QObject* parent) : QThread(parent)
{
    clock.start();
    lastPollMs = clock.elapsed();
}

VornMachineThread::~VornMachineThread()
{
    // stop and wait come first, so run has left its loop before the queue is emptied here.
    stop();
    wait();
    // Dropped without running; a driver command goes with its record.
    while (dequeue()) {
    }
    qDebug() << "Thread quit safely";
}

void VornMachineThread::stop()
{
    running = false;
    // Taking queueMutex before waking means a thread in idleWait has either seen running false or
    // is already waiting, so the wake is not lost.
    QMutexLocker lock(&queueMutex);
    wake.wakeAll();
}

void VornMachineThread::setTiming(const PrinterTiming& printerTiming)
{
    timing = printerTiming;
}

MachineState VornMachineThread::state() const
{
    QMutexLocker lock(&stateMutex);
    return currentState;
}

bool VornMachineThread::isReady() const
{
    return state() == Ready;
}

bool VornMachineThread::isConnected() const
{
    const MachineState s = state();
    return s == Ready || s == Printing || s == Paused;
}

void VornMachineThread::setState(MachineState newState)
{
    QMutexLocker lock(&stateMutex);
    currentState = newState;
}

void VornMachineThread::choosePort(const QString& name)
{
    QMutexLocker lock(&stateMutex);
    portChosen = true;
    chosenPort = name;
}

void VornMachineThread::clearChosenPort()
{
    QMutexLocker lock(&stateMutex);
    // Only acts once a chosen-port connection has succeeded; scanAndConnect on the thread carries
    // out the request.
    if (wasConnected) {
        chosenPort.clear();
        clearRequest = true;
    }
}

void VornMachineThread::schedule(VornMachineCommand command)
{
    QMutexLocker lock(&queueMutex);
    qDebug() << "schedule";
    queue.push_back(std::move(command));
    wake.wakeAll();
}

std::optional<VornMachineCommand> VornMachineThread::dequeue()
{
    QMutexLocker lock(&queueMutex);
    if (queue.empty())
        return std::nullopt;
    qDebug() << "dequeue";
    // Moved out under the lock, so the caller alone owns the command and any driver command it
    // holds.
    std::optional<VornMachineCommand> command(std::move(queue.front()));
    queue.pop_front();
    return command;
}

QList<int> VornMachineThread::queuedCodes() const
{
    QMutexLocker lock(&queueMutex);
    QList<int> codes;
    for (const VornMachineCommand& command : queue)
        codes.append(command.code);
    return codes;
}

QStringList VornMachineThread::queuedPaths() const
{
    QMutexLocker lock(&queueMutex);
    QStringList paths;
    for (const VornMachineCommand& command : queue)
        paths.append(command.path);
    return paths;
}

void VornMachineThread::idleWait(int ms)
{
    QMutexLocker lock(&queueMutex);
    // Returns at once when stopping or when work is queued; otherwise it sleeps until ms pass or
    // schedule or stop wakes it.
    if (!running || !queue.empty())
        return;
    wake.wait(&queueMutex, static_cast<unsigned long>(ms));
}

void VornMachineThread::dropDriver()
{
    // The job streams through the driver, so it never outlives it.
    job.reset();
    driver.reset();
}

void VornMachineThread::scanAndConnect()
{
    bool choice = false;
    bool dropChoice = false;
    QString chosen;
    {
        // A pending port choice wins over a clear request; whichever is taken is consumed under
        // the lock.
        QMutexLocker lock(&stateMutex);
        if (portChosen) {
            choice = true;
            chosen = chosenPort;
            portChosen = false;
        } else if (clearRequest && wasConnected) {
            dropChoice = true;
            clearRequest = false;
            wasConnected = false;
        }
    }
    // Either request tears down the current connection first, aborting a running job. Without one,
    // a scan happens only when disconnected with no driver.
    if (choice || dropChoice) {
        const MachineState s = state();
        const bool jobRunning = s == Printing || s == Paused;
        if (driver && jobRunning)
            driver->abortImmediately();
        dropDriver();
        setState(Disconnected);
        if (jobRunning)
            emit processOnlinePrint(PrintEnded);
        if (choice) {
            QMutexLocker lock(&stateMutex);
            wasConnected = false;
        }
    } else if (state() != Disconnected || driver) {
        return;
    }
    connectingFromChoice = choice;

    const QList<SerialPortEntry> ports = availableSerialPorts();
    const SerialPortEntry* taken = nullptr;
    // The first port that is either the chosen one or made by one of the two brands wins, in
    // enumeration order, so during a choice a brand port listed earlier is taken before the chosen
    // one.
    for (const SerialPortEntry& entry : ports) {
        const bool isChosen = choice && !chosen.isEmpty() && entry.portName == chosen;
        const bool isBrand = entry.manufacturer.contains(QLatin1String("Fabrikor"), Qt::CaseInsensitive) ||
                             entry.manufacturer.contains(QLatin1String("Vorn"), Qt::CaseInsensitive);
        if (isChosen || isBrand) {
            taken = &entry;
            break;
        }
    }
    bool opened = false;
    if (taken && taken->busy)
        reportPortOpenFailure(taken->portName, QStringLiteral("listed as busy"), true);
    // Busy ports are never opened. The driver is created only for a free port and is freed again
    // if the open fails.
    if (taken && !taken->busy) {
        driver = std::make_unique<VornKordoSailfish>(this, timing);
        if (driver->open(taken->info, taken->portName)) {
            driver->setReadTimeout(timing.readTimeoutMs);
            setState(Connecting);
            opened = true;
        } else {
            driver.reset();
        }
    }
    // A choice that found or opened nothing is reported at once, so the choice does not wait for a
    // later pass.
    if (choice && !opened) {
        connectingFromChoice = false;
        emit updateMachineTypeFor(ChosenPortFailed);
    }
}

void VornMachineThread::executeCommand(VornMachineCommand& command)
{
    const MachineState s = state();
    switch (command.code) {
    case PrintFile:
        // A print request while not Ready is dropped, not kept for later.
        if (s != Ready) {
            qDebug().noquote() << "print request ignored, a job is running:" << command.path;
            break;
        }
        job = std::make_unique<Direct>(driver.get(), command.path);
        setState(Printing);
        emit processOnlinePrint(PrintStarted);
        break;
    case PausePrint:
        if (s == Printing) {
            if (driver)
                driver->pause();
            setState(Paused);
        }
        // Emitted even when nothing was paused; ResumePrint below does the same.
        emit processOnlinePrint(PrintPaused);
        break;
    case ResumePrint:
        if (s == Paused) {
            if (driver)
                driver->resume();
            setState(Printing);
        }
        emit processOnlinePrint(PrintResumed);
        break;
    case CancelPrint:
        // The pause command toggles: only a running job is paused before the abort.
        if (driver)
            driver->cancel(true, s == Printing);
        if (s == Printing || s == Paused) {
            job.reset();
            setState(Ready);
        }
        emit processOnlinePrint(PrintEnded);
        break;
    case RunDriverCommand:
        // Driver commands run only while connected; the command object is released either way.
        if (command.command && isConnected() && driver)
            command.command->execute(driver.get());
        command.command.reset();
        break;
    default:
        break;
    }
}

void VornMachineThread::run()
{
    while (running) {
        // While disconnected, the thread scans about every disconnectedSleepMs, or sooner when a
        // command is scheduled.
        if (state() == Disconnected && !driver)
            idleWait(timing.disconnectedSleepMs);
        if (!running)
            break;
        scanAndConnect();

        // Initialization runs on the same pass as the open. Success from a chosen port sets
        // wasConnected, which lets clearChosenPort act later.
        if (state() == Connecting && driver) {
            const bool fromChoice = connectingFromChoice;
            connectingFromChoice = false;
            if (driver->initialize(fromChoice)) {
                setState(Ready);
                QMutexLocker lock(&stateMutex);
                if (fromChoice)
                    wasConnected = true;
            } else {
                setState(Disconnected);
                dropDriver();
            }
        }

        bool busy = false;
        // The queue drains fully while connected; commands scheduled while disconnected wait for a
        // connection.
        while (isConnected()) {
            std::optional<VornMachineCommand> command = dequeue();
            if (!command)
                break;
            executeCommand(*command);
            busy = true;
        }

        const qint64 now = clock.elapsed();
        // Polls only outside a print. The poll goes through the queue, so it runs on the next
        // pass.
        if (isConnected() && pollEnabled && now >= lastPollMs + timing.pollIntervalMs) {
            lastPollMs = now;
            const MachineState s = state();
            if (s != Printing && s != Paused) {
                schedule(VornMachineCommand(RunDriverCommand, QString(), std::make_unique<ReadTemperature>()));
                qDebug() << "scheduleafter";
            }
        }

        // One job step per pass, and the percent is emitted only when it changes. A stalled job
        // waits on the queue wake, and a full printer buffer sleeps for bufferFullWaitMs.
        if (state() == Printing && job) {
            job->step();
            const int percent = static_cast<int>(job->progress());
            if (percent != lastPercent) {
                lastPercent = percent;
                emit processOnlinePercent(percent);
            }
            if (job->isFinished()) {
                setState(Ready);
                emit processOnlinePrint(PrintEnded);
            } else if (job->stalled()) {
                idleWait(timing.idleWaitMs);
            } else if (job->lastActionStatus() == ReplyStatus::BufferOverflow) {
                QThread::msleep(static_cast<unsigned long>(timing.bufferFullWaitMs));
            }
            busy = true;
        }

        // A port error drops the driver and returns to Disconnected, so the next pass scans again.
        if (isConnected() && driver && driver->hasPortError()) {
            const MachineState s = state();
            setState(Disconnected);
            dropDriver();
            // The job went with the port; the strip must not go on showing it.
            if (s == Printing || s == Paused)
                emit processOnlinePrint(PrintEnded);
            emit updateMachineTypeFor(ConnectionLost);
            busy = true;
        }

        // A busy pass loops again at once; an idle connected pass waits idleWaitMs or until a
        // command arrives.
        if (!busy && isConnected())
            idleWait(timing.idleWaitMs);
    }
    dropDriver();
}

VornMachine::VornMachine(QObject* parent) : QObject(parent) {}

VornMachine::~VornMachine()
{
    // The global is cleared only when it still points at this object.
    if (machineInstance == this)
        machineInstance = nullptr;
}

void VornMachine::printFile(const QString& path)
{
    // These only queue; the thread's state decides, when the command runs, whether it has any
    // effect.
    thread.schedule(VornMachineCommand(PrintFile, path));
}

void VornMachine::pausePrint()
{
    thread.schedule(VornMachineCommand(PausePrint));
}

void VornMachine::resumePrint()
{
    thread.schedule(VornMachineCommand(ResumePrint));
}

void VornMachine::cancelPrint()
{
    thread.schedule(VornMachineCommand(CancelPrint));
}
