#include "platform/catalog/durable_file.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QStorageInfo>
#include <QSysInfo>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cerrno>
#include <system_error>

#if defined(Q_OS_WIN)
#include <io.h>
#include <qt_windows.h>
#else
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

const QString partSuffix = QStringLiteral(".part");
const QString lockSuffix = QStringLiteral(".lock");
// A writer's lock counts as stale only once its process is gone: a copy may
// take long, and QLockFile never takes over a lock whose stale time is 0.
constexpr int neverStaleByAgeMs = 7 * 24 * 3600 * 1000;
// How much is appended before the next flush starts behind the writer.
constexpr qint64 flushStepBytes = qint64(32) << 20;

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// Why writing in folder failed, from the system's error number: a full disk
// is said plainly, with the folder, so that a person knows where to make room.
QString writeProblem(int error, const QString &folder)
{
#if defined(EDQUOT)
    if (error == EDQUOT)
        return QStringLiteral("The disk quota is used up (folder %1)").arg(shown(folder));
#endif
    if (error == ENOSPC)
        return QStringLiteral("The disk is full (folder %1)").arg(shown(folder));
    return QStringLiteral("cannot write in %1: %2")
            .arg(shown(folder), QString::fromLocal8Bit(std::generic_category().message(error).c_str()));
}

// Writes all of data; false, with errno set, when the system refuses. Qt's
// own write reports a write that stops part-way (as on a disk that fills
// during it) as an unknown error.
bool writeAll(int handle, const char *data, qint64 size)
{
    while (size > 0) {
#if defined(Q_OS_WIN)
        const int written = ::_write(handle, data, unsigned(std::min<qint64>(size, 1 << 30)));
#else
        const ssize_t written = ::write(handle, data, size_t(size));
#endif
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            if (written == 0)
                errno = EIO;
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

// False with errno set when the bytes could not be flushed.
bool flushToDisk(int handle)
{
#if defined(Q_OS_WIN)
    return _commit(handle) == 0;
#else
    return ::fsync(handle) == 0;
#endif
}

// Whether the process pid still runs on this machine; a process elsewhere
// cannot be asked, and counts as running.
bool isRunning(qint64 pid, const QString &host)
{
    if (!host.isEmpty() && host != QSysInfo::machineHostName())
        return true;
#if defined(Q_OS_WIN)
    const HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(pid));
    if (!process)
        return ::GetLastError() == ERROR_ACCESS_DENIED;
    DWORD code = 0;
    const bool running = ::GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
    ::CloseHandle(process);
    return running;
#else
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
#endif
}

// Makes a rename in folder survive a power cut.
void flushFolder(const QString &folder)
{
#if !defined(Q_OS_WIN)
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
#else
    Q_UNUSED(folder);
#endif
}

} // namespace

DurableFile::DurableFile(const QString &tmpFolder)
{
    const QString name = QUuid::createUuid().toString(QUuid::Id128);
    m_partPath = QDir(tmpFolder).filePath(name + partSuffix);
    m_file.setFileName(m_partPath);
    m_lock = std::make_unique<QLockFile>(QDir(tmpFolder).filePath(name + lockSuffix));
    m_lock->setStaleLockTime(neverStaleByAgeMs);
}

DurableFile::~DurableFile()
{
    m_flushing.waitForFinished();
    if (!m_committed && m_file.isOpen()) {
        m_file.close();
        QFile::remove(m_partPath);
    }
}

QString DurableFile::folder() const
{
    return QFileInfo(m_partPath).path();
}

QString DurableFile::lockFileProblem(const QString &folder)
{
    // A lock file holds a few bytes: on a disk with no room it cannot be written.
    const QStorageInfo disk(folder);
    return disk.isValid() && disk.bytesAvailable() < 65536
            ? writeProblem(ENOSPC, folder)
            : QStringLiteral("cannot make a lock file in %1").arg(shown(folder));
}

bool DurableFile::open(QString *problem)
{
    if (!QDir().mkpath(folder())) {
        *problem = QStringLiteral("cannot make the folder %1").arg(shown(folder()));
        return false;
    }
    if (!m_lock->tryLock(0)) {
        *problem = lockFileProblem(folder());
        return false;
    }
    // Unbuffered: append() writes to the handle itself.
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
        *problem = QStringLiteral("cannot write in %1: %2").arg(shown(folder()), m_file.errorString());
        return false;
    }
    return true;
}

bool DurableFile::append(const QByteArray &bytes, QString *problem)
{
    if (!writeAll(m_file.handle(), bytes.constData(), bytes.size())) {
        *problem = writeProblem(errno, folder());
        return false;
    }
    m_written += bytes.size();
    flushBehind();
    return true;
}

void DurableFile::flushBehind()
{
    // A disk (or the host of a virtual one) takes about as long to flush a
    // large file as it took to write it. Flushing now and then on another
    // thread while the writing goes on leaves little for commitAs() to wait
    // for. A failed flush here is of no consequence: commitAs() flushes
    // again and reports that one.
    if (m_written - m_flushStartedAt < flushStepBytes || m_flushing.isRunning())
        return;
    m_flushStartedAt = m_written;
    m_flushing = QtConcurrent::run([handle = m_file.handle()] { flushToDisk(handle); });
}

bool DurableFile::commitAs(const QString &target, QString *problem)
{
    m_flushing.waitForFinished();
    if (!flushToDisk(m_file.handle())) {
        *problem = writeProblem(errno, folder());
        return false;
    }
    m_file.close();
    const QString targetFolder = QFileInfo(target).path();
    if (QFileInfo::exists(target)) {
        QFile::remove(m_partPath);
    } else if (!QDir().mkpath(targetFolder) || !QFile::rename(m_partPath, target)) {
        *problem = QStringLiteral("cannot move the copy to %1").arg(shown(target));
        QFile::remove(m_partPath);
        return false;
    }
    flushFolder(targetFolder);
    m_committed = true;
    return true;
}

bool DurableFile::write(const QString &target, const QByteArray &bytes, const QString &tmpFolder, QString *problem)
{
    if (QFileInfo::exists(target))
        return true;
    DurableFile file(tmpFolder);
    return file.open(problem) && file.append(bytes, problem) && file.commitAs(target, problem);
}

namespace {

// The names of the files being written, or left, in tmpFolder: each has a
// part file, a lock file or both.
QStringList writerNames(const QDir &folder)
{
    QSet<QString> names;
    for (const QString &file :
         folder.entryList({u"*"_qs + partSuffix, u"*"_qs + lockSuffix}, QDir::Files | QDir::Hidden))
        names.insert(file.chopped(file.endsWith(partSuffix) ? partSuffix.size() : lockSuffix.size()));
    QStringList sorted(names.cbegin(), names.cend());
    sorted.sort();
    return sorted;
}

} // namespace

QStringList DurableFile::abandoned(const QString &tmpFolder)
{
    const QDir folder(tmpFolder);
    QStringList found;
    for (const QString &name : writerNames(folder)) {
        const QString lockPath = folder.filePath(name + lockSuffix);
        // A lock being written this instant reads as empty, and is not known
        // to be abandoned; without a lock, nobody writes the part file.
        if (QFileInfo::exists(lockPath)) {
            qint64 pid = 0;
            QString host;
            QString application;
            if (!QLockFile(lockPath).getLockInfo(&pid, &host, &application) || isRunning(pid, host))
                continue;
        }
        for (const QString &suffix : {partSuffix, lockSuffix}) {
            if (QFileInfo::exists(folder.filePath(name + suffix)))
                found.append(name + suffix);
        }
    }
    return found;
}

void DurableFile::removeAbandoned(const QString &tmpFolder)
{
    QDir folder(tmpFolder);
    for (const QString &name : writerNames(folder)) {
        // QLockFile takes over only a lock whose process is gone (or none at
        // all), and removes the lock file when it lets go: a lock left by a
        // writer killed after its rename goes too.
        QLockFile lock(folder.filePath(name + lockSuffix));
        lock.setStaleLockTime(neverStaleByAgeMs);
        if (!lock.tryLock(0))
            continue; // still being written
        folder.remove(name + partSuffix);
        lock.unlock();
    }
}
