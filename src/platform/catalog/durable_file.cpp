#include "platform/catalog/durable_file.h"

#include <QDir>
#include <QFileInfo>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

#if defined(Q_OS_WIN)
#include <io.h>
#else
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

bool flushToDisk(int handle)
{
#if defined(Q_OS_WIN)
    return _commit(handle) == 0;
#else
    return ::fsync(handle) == 0;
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

bool DurableFile::open(QString *problem)
{
    if (!QDir().mkpath(QFileInfo(m_partPath).path()) || !m_lock->tryLock(0)
        || !m_file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        *problem = QStringLiteral("cannot write in %1: %2")
                           .arg(QDir::toNativeSeparators(QFileInfo(m_partPath).path()), m_file.errorString());
        return false;
    }
    return true;
}

bool DurableFile::append(const QByteArray &bytes, QString *problem)
{
    if (m_file.write(bytes) != bytes.size()) {
        *problem = m_file.errorString();
        return false;
    }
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
    if (m_file.pos() - m_flushStartedAt < flushStepBytes || m_flushing.isRunning() || !m_file.flush())
        return;
    m_flushStartedAt = m_file.pos();
    m_flushing = QtConcurrent::run([handle = m_file.handle()] { flushToDisk(handle); });
}

bool DurableFile::commitAs(const QString &target, QString *problem)
{
    m_flushing.waitForFinished();
    if (!m_file.flush() || !flushToDisk(m_file.handle())) {
        *problem = QStringLiteral("cannot flush %1 to disk: %2")
                           .arg(QDir::toNativeSeparators(m_partPath), m_file.errorString());
        return false;
    }
    m_file.close();
    const QString folder = QFileInfo(target).path();
    if (QFileInfo::exists(target)) {
        QFile::remove(m_partPath);
    } else if (!QDir().mkpath(folder) || !QFile::rename(m_partPath, target)) {
        *problem = QStringLiteral("cannot move the copy to %1").arg(QDir::toNativeSeparators(target));
        QFile::remove(m_partPath);
        return false;
    }
    flushFolder(folder);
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

void DurableFile::removeAbandoned(const QString &tmpFolder)
{
    QDir folder(tmpFolder);
    for (const QString &part : folder.entryList({u"*"_qs + partSuffix}, QDir::Files | QDir::Hidden)) {
        const QString name = part.chopped(partSuffix.size());
        QLockFile lock(folder.filePath(name + lockSuffix));
        lock.setStaleLockTime(neverStaleByAgeMs);
        if (!lock.tryLock(0))
            continue; // still being written
        folder.remove(part);
        lock.unlock();
    }
}
