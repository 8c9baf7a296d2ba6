/*
 * Keeps the upload entries in a list that mirrors a JSON array on disk. The constructor reads the
 * file once; after that put() and remove() change the list and save() writes the whole of it
 * again, so changes made to the file from elsewhere are not seen. Jobs are told apart by id alone,
 * and two entries may name the same file.
 */
#include "platform/peertube/peertube_upload_journal.h"

#include "platform/services/logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUuid>

#include <algorithm>

bool PeerTubeUploadJournal::Entry::fileUnchanged() const
{
    const QFileInfo info(file);
    // Compared as milliseconds since the epoch, which is what save() stores, so that neither finer
    // file times nor the time zone make an untouched file look changed. A missing file or a folder
    // fails at isFile().
    return info.isFile() && info.size() == size
            && info.lastModified().toMSecsSinceEpoch() == modified.toMSecsSinceEpoch();
}

PeerTubeUploadJournal::Entry PeerTubeUploadJournal::Entry::queued(const QString &instance, const QString &file,
                                                                  qint64 playlistId)
{
    const QFileInfo info(file);
    // The values follow the order of Entry's fields, so a field added there needs its place here
    // as well as in the constructor and save(). A file that does not exist gets a size of 0, and
    // such an entry is dropped when the journal is next read.
    return {QUuid::createUuid().toString(QUuid::WithoutBraces),
            instance,
            {},
            file,
            info.size(),
            info.lastModified().toUTC(),
            playlistId,
            0};
}

PeerTubeUploadJournal::PeerTubeUploadJournal(const QString &path) : m_path(path)
{
    if (path.isEmpty())
        return;
    QFile file(path);
    // On a first run there is no file yet, so the list stays empty without a warning.
    if (!file.open(QIODevice::ReadOnly))
        return;
    // A damaged journal loses its uploads, which then start over when sent again.
    for (const QJsonValue &value : QJsonDocument::fromJson(file.readAll()).array()) {
        const QJsonObject object = value.toObject();
        Entry entry {object.value(u"id").toString(),
                     object.value(u"instance").toString(),
                     object.value(u"uploadId").toString(),
                     object.value(u"file").toString(),
                     object.value(u"size").toInteger(),
                     QDateTime::fromMSecsSinceEpoch(object.value(u"modified").toInteger(), Qt::UTC),
                     object.value(u"playlistId").toInteger(),
                     object.value(u"offset").toInteger()};
        // Entries written before jobs had ids of their own were all started ones.
        if (entry.id.isEmpty())
            entry.id = entry.uploadId;
        // Missing values read as empty or 0, so an array item that is not an object is dropped
        // here too, while the others keep their order.
        if (!entry.id.isEmpty() && !entry.file.isEmpty() && entry.size > 0)
            m_entries.append(entry);
    }
}

QString PeerTubeUploadJournal::filePathIn(const QString &appDataFolder)
{
    // An empty folder has to give an empty path, which turns saving off, rather than a file name
    // relative to the working directory.
    return appDataFolder.isEmpty() ? QString() : QDir(appDataFolder).filePath(QStringLiteral("peertube-uploads.json"));
}

QString PeerTubeUploadJournal::defaultFilePath()
{
    return filePathIn(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
}

void PeerTubeUploadJournal::put(const Entry &entry)
{
    const auto same =
            std::find_if(m_entries.begin(), m_entries.end(), [&entry](const Entry &e) { return e.id == entry.id; });
    if (same != m_entries.end())
        *same = entry;
    else
        m_entries.append(entry);
    save();
}

void PeerTubeUploadJournal::remove(const QString &id)
{
    const qsizetype removed = m_entries.removeIf([&id](const Entry &entry) { return entry.id == id; });
    if (removed > 0)
        save();
}

void PeerTubeUploadJournal::save() const
{
    if (m_path.isEmpty())
        return;
    QJsonArray array;
    for (const Entry &entry : m_entries) {
        array.append(QJsonObject {{u"id"_qs, entry.id},
                                  {u"instance"_qs, entry.instance},
                                  {u"uploadId"_qs, entry.uploadId},
                                  {u"file"_qs, entry.file},
                                  {u"size"_qs, entry.size},
                                  {u"modified"_qs, entry.modified.toMSecsSinceEpoch()},
                                  {u"playlistId"_qs, entry.playlistId},
                                  {u"offset"_qs, entry.offset}});
    }
    // QSaveFile does not create folders, and this one may be missing before the first save.
    QDir().mkpath(QFileInfo(m_path).path());
    QSaveFile file(m_path);
    // The data goes to a temporary file that replaces the journal in commit(), so a failure at any
    // of these steps leaves the former journal in place. The list in memory keeps the change.
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(array).toJson(QJsonDocument::Compact)) < 0
        || !file.commit())
        qCWarning(lcServices, "The upload journal %s cannot be written: %s",
                  qUtf8Printable(QDir::toNativeSeparators(m_path)), qUtf8Printable(file.errorString()));
}
