/*
 * Stores the upload queue as a JSON array that several processes may change, and tells whether a
 * queued file is still the same. put() and remove() pass through update(), which reads, changes
 * and rewrites the whole list under a short lock, while entries() reads without one. claim() takes
 * a second kind of lock, one per entry, held in m_claims until the entry is removed or the journal
 * is destroyed. With an empty path reads give nothing, changes do nothing and claims succeed.
 */
#include "platform/peertube/peertube_upload_journal.h"

#include "platform/catalog/content_digest.h"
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
#include <chrono>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {

// Part of the stored digests' meaning: with another value, digests already written for files
// longer than this would no longer match.
constexpr qint64 edgeBytes = qint64(1) << 20;
// A change holds the lock for milliseconds; one older than this was left
// by a process that hung.
constexpr std::chrono::milliseconds staleLockAge {30'000};
// The longest a change may block its caller. It is shorter than staleLockAge, so a lock taken just
// before is waited for and not broken.
constexpr std::chrono::milliseconds lockWait {10'000};

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace

// Goes from cheap to costly: size and time first, then identity, and the digest, which reads up to
// 2 MiB, last. Times are compared in milliseconds because the journal stores no finer ones.
bool PeerTubeUploadJournal::Entry::fileUnchanged() const
{
    const QFileInfo info(file);
    if (!info.isFile() || info.size() != size
        || info.lastModified().toMSecsSinceEpoch() != modified.toMSecsSinceEpoch())
        return false;
    // Entries written before these were kept are checked by what they have.
    if (!fileId.isEmpty() && fileIdOf(file) != fileId)
        return false;
    // A file that cannot be opened gives an empty digest, which differs from a stored one and so
    // counts as changed.
    return edgeDigest.isEmpty() || edgeDigestOf(file) == edgeDigest;
}

void PeerTubeUploadJournal::Entry::takeFileAsItIsNow()
{
    const QFileInfo info(file);
    // A missing file has size 0, and read() leaves out entries of that size.
    size = info.size();
    modified = info.lastModified().toUTC();
    fileId = fileIdOf(file);
    edgeDigest = edgeDigestOf(file);
}

PeerTubeUploadJournal::Entry PeerTubeUploadJournal::Entry::queued(const QString &instance, const QString &file,
                                                                  qint64 playlistId)
{
    Entry entry;
    // Random, so the same file queued twice makes two separate jobs.
    entry.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    entry.instance = instance;
    entry.file = file;
    entry.playlistId = playlistId;
    entry.takeFileAsItIsNow();
    return entry;
}

QString PeerTubeUploadJournal::fileIdOf(const QString &file)
{
#ifdef Q_OS_UNIX
    struct stat status { };
    // A file put in place of another usually has a different inode, even with the same size and
    // time. Where this yields nothing, the identity is left empty and fileUnchanged() skips it.
    if (::stat(QFile::encodeName(file).constData(), &status) == 0)
        return u"%1:%2"_qs.arg(quint64(status.st_dev)).arg(quint64(status.st_ino));
#else
    Q_UNUSED(file)
#endif
    return {};
}

QString PeerTubeUploadJournal::edgeDigestOf(const QString &file)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    // Read before every upload starts: libcrypto's hash takes a millisecond
    // where Qt's own took some twelve.
    ContentDigest hash;
    const qint64 size = in.size();
    hash.add(in.read(std::min(size, edgeBytes)));
    // The second read never overlaps the first. For 10 MiB it starts at 9 MiB; for 1.5 MiB it
    // starts at 1 MiB and takes the remaining half, so the whole file is hashed.
    if (size > edgeBytes && in.seek(std::max(edgeBytes, size - edgeBytes)))
        hash.add(in.read(edgeBytes));
    return hash.hex();
}

PeerTubeUploadJournal::PeerTubeUploadJournal(const QString &path) : m_path(path) { }

PeerTubeUploadJournal::~PeerTubeUploadJournal() = default; // the claims go with it

QString PeerTubeUploadJournal::filePathIn(const QString &appDataFolder)
{
    // An empty folder stays an empty path, which keeps nothing; joined with the name it would
    // point into the working directory.
    return appDataFolder.isEmpty() ? QString() : QDir(appDataFolder).filePath(QStringLiteral("peertube-uploads.json"));
}

QString PeerTubeUploadJournal::defaultFilePath()
{
    return filePathIn(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
}

QList<PeerTubeUploadJournal::Entry> PeerTubeUploadJournal::entries() const
{
    // Every write replaces the file whole, so a read needs no lock.
    return read();
}

QList<PeerTubeUploadJournal::Entry> PeerTubeUploadJournal::read() const
{
    QList<Entry> entries;
    if (m_path.isEmpty())
        return entries;
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return entries;
    // A damaged journal loses its uploads, which then start over when sent again.
    for (const QJsonValue &value : QJsonDocument::fromJson(file.readAll()).array()) {
        const QJsonObject object = value.toObject();
        // Filled by position: the values must stay in the order in which Entry declares its
        // members. A missing field becomes an empty string or 0.
        Entry entry {object.value(u"id").toString(),
                     object.value(u"instance").toString(),
                     object.value(u"uploadId").toString(),
                     object.value(u"file").toString(),
                     object.value(u"size").toInteger(),
                     QDateTime::fromMSecsSinceEpoch(object.value(u"modified").toInteger(), Qt::UTC),
                     object.value(u"playlistId").toInteger(),
                     object.value(u"offset").toInteger(),
                     object.value(u"videoId").toInteger(),
                     object.value(u"fileId").toString(),
                     object.value(u"edgeDigest").toString()};
        // Entries written before jobs had ids of their own were all started ones.
        if (entry.id.isEmpty())
            entry.id = entry.uploadId;
        // Entries left out here also vanish from the file at the next update(), which writes back
        // only what was read.
        if (!entry.id.isEmpty() && !entry.file.isEmpty() && entry.size > 0)
            entries.append(entry);
    }
    return entries;
}

void PeerTubeUploadJournal::update(const std::function<void(QList<Entry> &)> &change)
{
    if (m_path.isEmpty())
        return;
    QDir().mkpath(QFileInfo(m_path).path());
    // The lock is a file of its own because write() replaces the journal itself.
    QLockFile lock(m_path + u".lock"_qs);
    lock.setStaleLockTime(int(staleLockAge.count()));
    if (!lock.tryLock(int(lockWait.count()))) {
        // The caller is not told: put() and remove() return nothing, so this line in the log is
        // the only sign.
        qCWarning(lcServices, "The upload journal %s is locked by another program; a change to it is lost.",
                  qUtf8Printable(shown(m_path)));
        return;
    }
    // Read only once the lock is held; a list read earlier could lack another process's change and
    // undo it when written.
    QList<Entry> entries = read();
    change(entries);
    write(entries);
}

void PeerTubeUploadJournal::put(const Entry &entry)
{
    update([&entry](QList<Entry> &entries) {
        const auto same =
                std::find_if(entries.begin(), entries.end(), [&entry](const Entry &e) { return e.id == entry.id; });
        // The entry is replaced whole, so fields the caller left at their defaults overwrite the
        // stored ones.
        if (same != entries.end())
            *same = entry;
        else
            entries.append(entry);
    });
}

void PeerTubeUploadJournal::remove(const QString &id)
{
    update([&id](QList<Entry> &entries) { entries.removeIf([&id](const Entry &entry) { return entry.id == id; }); });
    // Dropped after the entry: in the other order another process could claim an upload that is
    // still listed.
    m_claims.remove(id);
}

QString PeerTubeUploadJournal::claimPath(const QString &id) const
{
    // The id is a UUID or an instance's upload id: kept to characters any
    // file system takes.
    QString safe = id;
    for (QChar &c : safe) {
        if (!c.isLetterOrNumber() && c != u'-' && c != u'_')
            c = u'_';
    }
    // For a journal "u.json" the id "ab:1" gives "u.json.ab_1.lock". Both parts go in with one
    // arg() call, so a "%2" within the path is not taken for a placeholder.
    return u"%1.%2.lock"_qs.arg(m_path, safe);
}

bool PeerTubeUploadJournal::claim(const QString &id)
{
    // A second lock object on the same file would fail even in this process, so a claim already
    // held is answered from m_claims.
    if (m_path.isEmpty() || m_claims.contains(id))
        return true;
    QDir().mkpath(QFileInfo(m_path).path());
    auto claim = std::make_shared<QLockFile>(claimPath(id));
    // Held for as long as the upload runs: only a holder that is gone
    // makes it stale, never its age.
    claim->setStaleLockTime(0);
    // Does not wait: a held claim lasts as long as an upload. A lock file that cannot be created
    // also gives false.
    if (!claim->tryLock(0))
        return false;
    // Keeping the lock object is what keeps the claim; its destruction releases it.
    m_claims.insert(id, claim);
    return true;
}

void PeerTubeUploadJournal::write(const QList<Entry> &entries) const
{
    QJsonArray array;
    for (const Entry &entry : entries) {
        QJsonObject object {{u"id"_qs, entry.id},
                            {u"instance"_qs, entry.instance},
                            {u"uploadId"_qs, entry.uploadId},
                            {u"file"_qs, entry.file},
                            {u"size"_qs, entry.size},
                            {u"modified"_qs, entry.modified.toMSecsSinceEpoch()},
                            {u"playlistId"_qs, entry.playlistId},
                            {u"offset"_qs, entry.offset}};
        // Written only when set, as are the next two; read() gives the same defaults for absent
        // ones.
        if (entry.videoId > 0)
            object.insert(u"videoId"_qs, entry.videoId);
        if (!entry.fileId.isEmpty())
            object.insert(u"fileId"_qs, entry.fileId);
        if (!entry.edgeDigest.isEmpty())
            object.insert(u"edgeDigest"_qs, entry.edgeDigest);
        array.append(object);
    }
    // The new content goes to a temporary file that takes the journal's place at commit(). If a
    // step fails, the old journal stays as it was, and readers without a lock never see half a
    // file.
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(array).toJson(QJsonDocument::Compact)) < 0
        || !file.commit())
        qCWarning(lcServices, "The upload journal %s cannot be written: %s", qUtf8Printable(shown(m_path)),
                  qUtf8Printable(file.errorString()));
}
