#include "TerminationSignals.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

const int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr std::size_t kCount = sizeof kSignals / sizeof kSignals[0];

// One pipe for the life of the process: a handler already running when the handlers are
// put back may still write to it, and must never write to a closed (or reused) descriptor.
int pipeFds[2] = {-1, -1};
std::atomic<int> writeFd{-1};
// A child between fork and exec runs these handlers too: it must not speak for us.
std::atomic<pid_t> ownerPid{0};
TerminationSignals* holder = nullptr;
struct sigaction previous[kCount];
bool wasHandled[kCount];

void onSignal(int signal)
{
    const int savedErrno = errno;
    if (::getpid() != ownerPid.load()) {
        ::signal(signal, SIG_DFL);
        ::raise(signal);
    } else {
        const unsigned char number = static_cast<unsigned char>(signal);
        const int fd = writeFd.load();
        if (fd >= 0) {
            // A full pipe already holds a request; losing this one changes nothing.
            const ssize_t written = ::write(fd, &number, 1);
            (void)written;
        }
    }
    errno = savedErrno;
}

} // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {}

TerminationSignals::~TerminationSignals()
{
    if (!installed)
        return;
    for (std::size_t i = 0; i < kCount; ++i) {
        if (wasHandled[i])
            ::sigaction(kSignals[i], &previous[i], nullptr);
    }
    holder = nullptr;
}

QVector<int> TerminationSignals::handledSignals()
{
    return QVector<int>(std::begin(kSignals), std::end(kSignals));
}

bool TerminationSignals::install()
{
    if (holder)
        return false;
    if (pipeFds[0] < 0) {
        if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0)
            return false;
        writeFd = pipeFds[1];
    }
    readFd = pipeFds[0];
    // What an earlier holder left unread is not this one's to report.
    unsigned char stale[64];
    while (::read(readFd, stale, sizeof stale) > 0) {
    }
    ownerPid = ::getpid();
    holder = this;
    installed = true;

    notifier = new QSocketNotifier(readFd, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &TerminationSignals::readPending);

    for (std::size_t i = 0; i < kCount; ++i) {
        wasHandled[i] = false;
        struct sigaction current {};
        if (::sigaction(kSignals[i], nullptr, &current) != 0 || current.sa_handler == SIG_IGN)
            continue;
        struct sigaction action {};
        action.sa_handler = onSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        if (::sigaction(kSignals[i], &action, &previous[i]) == 0)
            wasHandled[i] = true;
    }
    return true;
}

void TerminationSignals::readPending()
{
    unsigned char numbers[64];
    for (;;) {
        const ssize_t n = ::read(readFd, numbers, sizeof numbers);
        if (n <= 0)
            break;
        for (ssize_t i = 0; i < n; ++i)
            emit terminationRequested(numbers[i]);
    }
}
