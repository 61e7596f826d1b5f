#include "TerminationSignals.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

const int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

std::atomic<int> writeFd{-1};
// A child between fork and exec runs these handlers too: it must not speak for us.
std::atomic<pid_t> ownerPid{0};
struct sigaction previous[sizeof kSignals / sizeof kSignals[0]];
bool wasHandled[sizeof kSignals / sizeof kSignals[0]];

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
    for (std::size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i) {
        if (wasHandled[i])
            ::sigaction(kSignals[i], &previous[i], nullptr);
    }
    const int fd = writeFd.exchange(-1);
    ::close(fd);
    ::close(readFd);
}

QVector<int> TerminationSignals::handledSignals()
{
    return QVector<int>(std::begin(kSignals), std::end(kSignals));
}

bool TerminationSignals::install()
{
    if (installed || writeFd.load() >= 0)
        return false;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    readFd = fds[0];
    ownerPid = ::getpid();
    writeFd = fds[1];
    installed = true;

    notifier = new QSocketNotifier(readFd, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &TerminationSignals::readPending);

    for (std::size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i) {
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
