#include "app/instance_lock.h"

#include <QCoreApplication>
#include <QFile>

#if defined(Q_OS_UNIX)
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

#if defined(Q_OS_UNIX)

InstanceLock::InstanceLock(QString filePath) : m_filePath(std::move(filePath)) { }

InstanceLock::~InstanceLock()
{
    // Closing drops the lock. The file stays: removing it could race with a
    // launch that has just opened it and would then lock a file nobody sees.
    if (m_fd >= 0)
        ::close(m_fd);
}

InstanceLock::Outcome InstanceLock::tryLock()
{
    if (m_fd >= 0)
        return Taken;
    const int fd = ::open(QFile::encodeName(m_filePath).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        m_problem = QString::fromLocal8Bit(std::strerror(errno));
        return Unusable;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK)
            return Held;
        m_problem = QString::fromLocal8Bit(std::strerror(error));
        return Unusable;
    }
    m_fd = fd;
    const QByteArray holder = QByteArray::number(QCoreApplication::applicationPid()) + '\n';
    // Only a note for people: the lock holds whether or not it is written.
    const bool noted =
            ::ftruncate(fd, 0) == 0 && ::write(fd, holder.constData(), size_t(holder.size())) == holder.size();
    Q_UNUSED(noted);
    return Taken;
}

#else

InstanceLock::InstanceLock(QString filePath) : m_filePath(std::move(filePath)), m_lock(m_filePath)
{
    // Held for the whole run: its age says nothing; only a holder that is
    // gone makes it stale.
    m_lock.setStaleLockTime(0);
}

InstanceLock::~InstanceLock() = default;

InstanceLock::Outcome InstanceLock::tryLock()
{
    if (m_lock.tryLock(0))
        return Taken;
    if (m_lock.error() == QLockFile::LockFailedError)
        return Held;
    m_problem = QStringLiteral("error %1").arg(int(m_lock.error()));
    return Unusable;
}

#endif
