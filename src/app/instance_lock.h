#pragma once

#include <QString>

#if !defined(Q_OS_UNIX)
#include <QLockFile>
#endif

// The lock that makes a process the one instance of the app for a user.
//
// On Unix it is a flock() on a file: the system drops it when its holder
// ends, however it ends, so it never goes stale, and taking it writes
// nothing that must reach the disk. (QLockFile syncs the file it writes,
// about a millisecond spent before the window can show.) QLockFile's own
// lock on Unix is the same flock(), so an older build holding the file
// with QLockFile still keeps this one out. Elsewhere QLockFile does it.
class InstanceLock {
public:
    enum Outcome {
        Taken,   // this process holds it now
        Held,    // another process holds it
        Unusable // the file cannot be made or locked
    };

    explicit InstanceLock(QString filePath);
    ~InstanceLock();
    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;

    // Does not wait. The holder's process id is written in the file, for
    // whoever wonders which process holds it.
    Outcome tryLock();

    // Why the last tryLock() found the file unusable.
    QString problem() const { return m_problem; }

private:
    const QString m_filePath;
    QString m_problem;
#if defined(Q_OS_UNIX)
    int m_fd = -1;
#else
    QLockFile m_lock;
#endif
};
