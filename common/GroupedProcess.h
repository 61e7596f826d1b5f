#pragma once

#include <QProcess>
#include <QString>

#include <sys/types.h>

// An outside program that ends with everything it started. In the NewGroup form it leads
// a process group of its own, so a terminal's Ctrl+C does not reach it past us and
// endGroup() ends its children too; in the ParentGroup form it stays in ours, which whoever
// ended us as a group ends with us. Either way it gets SIGTERM when the thread that started
// it ends (also when we are killed outright). Linux only.
class GroupedProcess : public QProcess {
public:
    enum Group { NewGroup, ParentGroup };

    explicit GroupedProcess(Group group = NewGroup, QObject* parent = nullptr);
    // Ends the group like endGroup(), which removes the temporary folder, without signals.
    ~GroupedProcess() override;

    // TMPDIR of the run (set in the environment at start). The folder and all in it are
    // removed once the run is over: after its exit, after endGroup() and at destruction.
    void setTemporaryFolder(const QString& folder);
    QString temporaryFolder() const { return tmpFolder; }

    // NewGroup: SIGTERM to the group, SIGKILL to what is left of it once the program has
    // ended or after graceMs, then waits until nothing of it lives (zombies count as ended),
    // at most graceMs + 800 ms. ParentGroup: the same for the program alone. Blocks.
    void endGroup(int graceMs = kDefaultGraceMs);

    // The process group the run leads; 0 before its start, after its end and for ParentGroup.
    pid_t groupId() const { return pgid; }

    static constexpr int kDefaultGraceMs = 1000;

protected:
    void setupChildProcess() override;

private:
    void started();
    void removeTemporaryFolder();
    bool anythingLives() const;
    void signalAll(int signal) const;

    Group group;
    pid_t parentPid = 0;
    pid_t pgid = 0;
    QString tmpFolder;
};

// Whether a process of group pgid is alive: ESRCH from kill() says none; otherwise /proc
// is searched, so that members that are only zombies do not count.
bool processGroupLives(pid_t pgid);
