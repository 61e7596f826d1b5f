#include "GroupedProcess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

// The state and process group of /proc/<pid>/stat; false when it cannot be read.
bool readStat(const char* pid, char* state, long* group)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%s/stat", pid);
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char text[512];
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n <= 0)
        return false;
    text[n] = '\0';
    // The command name in brackets may hold anything, ")" too: the fields follow the last one.
    const char* end = nullptr;
    for (const char* p = text; *p; ++p) {
        if (*p == ')')
            end = p;
    }
    long parent = 0;
    return end && std::sscanf(end + 1, " %c %ld %ld", state, &parent, group) == 3;
}

const int kKillWaitMs = 800;

} // namespace

bool processGroupLives(pid_t pgid)
{
    if (pgid <= 0)
        return false;
    if (::kill(-pgid, 0) != 0 && errno == ESRCH)
        return false;
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return true;
    bool found = false;
    while (const dirent* entry = ::readdir(proc)) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9')
            continue;
        char state = 0;
        long group = 0;
        if (readStat(entry->d_name, &state, &group) && group == pgid && state != 'Z' && state != 'X') {
            found = true;
            break;
        }
    }
    ::closedir(proc);
    return found;
}

GroupedProcess::GroupedProcess(Group form, QObject* parent)
    : QProcess(parent)
    , group(form)
    , parentPid(::getpid())
{
    connect(this, &QProcess::started, this, &GroupedProcess::started);
    // Connected first, so this runs before the owner hears of the end.
    connect(this, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this, [this] {
        // What the program left running in its group is a stray. The group id is forgotten
        // now: once the group is empty, the number may name someone else's group.
        if (processGroupLives(pgid))
            ::kill(-pgid, SIGKILL);
        pgid = 0;
        removeTemporaryFolder();
    });
}

GroupedProcess::~GroupedProcess()
{
    // No owner hears of an end caused by its own destruction.
    blockSignals(true);
    endGroup();
}

void GroupedProcess::setTemporaryFolder(const QString& folder)
{
    tmpFolder = folder;
    QProcessEnvironment environment = processEnvironment();
    if (environment.isEmpty())
        environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TMPDIR"), QDir::cleanPath(folder));
    setProcessEnvironment(environment);
}

void GroupedProcess::setupChildProcess()
{
    // Between fork and exec: only async-signal-safe calls.
    if (group == NewGroup)
        ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The parent ended before the death signal was armed.
    if (::getppid() != parentPid)
        ::_exit(127);
}

void GroupedProcess::started()
{
    if (group == NewGroup)
        pgid = static_cast<pid_t>(processId());
}

bool GroupedProcess::anythingLives() const
{
    return state() != QProcess::NotRunning || (group == NewGroup && processGroupLives(pgid));
}

void GroupedProcess::signalAll(int signal) const
{
    const pid_t leader = state() != QProcess::NotRunning ? static_cast<pid_t>(processId()) : 0;
    if (group == NewGroup && pgid > 0) {
        // Before its exec the child may not have made its group yet; the parent may do it then.
        if (leader > 0)
            ::setpgid(leader, leader);
        if (::kill(-pgid, signal) == 0)
            return;
    }
    if (leader > 0)
        ::kill(leader, signal);
}

void GroupedProcess::endGroup(int graceMs)
{
    if (group == NewGroup && state() != QProcess::NotRunning)
        pgid = static_cast<pid_t>(processId());
    const pid_t ending = pgid;
    // True once all has ended; false after ms, or at once when only what the program left
    // behind still lives and killed is false.
    auto waitUntilGone = [this, ending](int ms, bool killed) {
        QElapsedTimer clock;
        clock.start();
        for (;;) {
            const int left = ms - static_cast<int>(clock.elapsed());
            if (state() != QProcess::NotRunning) {
                if (left <= 0)
                    return false;
                waitForFinished(qMin(left, 20));
                continue;
            }
            if (group != NewGroup || !processGroupLives(ending))
                return true;
            if (!killed || left <= 0)
                return false;
            QThread::msleep(static_cast<unsigned long>(qMin(left, 10)));
        }
    };
    if (anythingLives()) {
        pgid = ending;
        signalAll(SIGTERM);
        if (!waitUntilGone(graceMs, false)) {
            pgid = ending;
            signalAll(SIGKILL);
            waitUntilGone(kKillWaitMs, true);
        }
    }
    pgid = 0;
    removeTemporaryFolder();
}

void GroupedProcess::removeTemporaryFolder()
{
    if (!tmpFolder.isEmpty() && QFileInfo(tmpFolder).isDir())
        QDir(tmpFolder).removeRecursively();
}
