#pragma once

#include <QFile>
#include <QFuture>
#include <QLockFile>
#include <QString>
#include <QStringList>

#include <memory>

// A file written in a temporary folder and renamed into place only once all
// of it is on disk. While one is being written, a lock file beside it tells
// other processes that it is not a leftover; a part file whose lock is free
// (its writer died) is abandoned and removeAbandoned() takes it away.
class DurableFile {
public:
    explicit DurableFile(const QString &tmpFolder);
    ~DurableFile(); // an uncommitted part file is removed

    bool open(QString *problem);
    bool append(const QByteArray &bytes, QString *problem);
    // Flushes the bytes to disk and renames the file to target. When target
    // exists already (the same content, named by its digest), it is kept
    // and the part file dropped.
    bool commitAs(const QString &target, QString *problem);

    // Writes bytes to target the same way, unless target exists.
    static bool write(const QString &target, const QByteArray &bytes, const QString &tmpFolder, QString *problem);
    // Why a lock file could not be made in folder: a full disk is said plainly.
    static QString lockFileProblem(const QString &folder);
    // The part and lock files in tmpFolder whose writers are gone (a part
    // file with no live lock, a lock whose process has died), by name.
    static QStringList abandoned(const QString &tmpFolder);
    // Removes them.
    static void removeAbandoned(const QString &tmpFolder);

private:
    void flushBehind();
    QString folder() const;

    QString m_partPath;
    QFile m_file;
    std::unique_ptr<QLockFile> m_lock;
    bool m_committed = false;
    qint64 m_written = 0;
    qint64 m_flushStartedAt = 0;
    QFuture<void> m_flushing; // a flush of what was appended so far
};
