#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QLockFile>
#include <QString>

#include <functional>
#include <memory>

// The uploads to a PeerTube instance that are queued or under way, kept in
// a small JSON file so that one cut short (the app quit, the machine slept)
// goes on at the next start instead of being lost or starting over. An entry
// names the file as it was when queued (size, modification time, identity
// and a digest of its ends, so a changed or replaced file is not sent), the
// playlist it goes to and, once the upload has begun, its session; once the
// instance holds the video, its id, until the video is in its playlist;
// never a token. Entries keep the order of the queue.
//
// More than one process may use the file. Every change takes a lock beside
// it (peertube-uploads.json.lock) for the milliseconds it needs, reads the
// file as it is then, applies itself to that and rewrites it atomically, so
// no process's change undoes another's. A process claims the entries it
// runs with a lock file of their own beside the journal, held while it
// lives, so that no other process takes up an upload under way; a claim of
// a process that died is taken over.
//
// Entries of queued jobs have no upload id; a journal reader that requires
// one (the first form of this file) skips them and keeps the rest. Fields a
// reader does not know it leaves out, and an entry without them is checked
// by what it has.
class PeerTubeUploadJournal {
public:
    struct Entry {
        QString id;       // the job's own, stable across runs
        QString instance; // origin of the instance the session is on
        QString uploadId; // empty while the job is queued
        QString file;
        qint64 size = 0;
        QDateTime modified;
        qint64 playlistId = 0;
        qint64 offset = 0;  // bytes the instance confirmed holding
        qint64 videoId = 0; // the instance's, once it holds the whole video
        QString fileId;     // the file's identity on its file system; empty where it has none
        QString edgeDigest; // SHA-256 of the file's first and last MiB, in hex

        // Whether file is still the one it was when the entry was written,
        // as it was then.
        bool fileUnchanged() const;
        // Takes size, time, identity and digest from file as it is now.
        void takeFileAsItIsNow();
        // A new job's entry for file as it is now, with a fresh id.
        static Entry queued(const QString &instance, const QString &file, qint64 playlistId);
    };

    // A journal in path; empty path keeps nothing.
    explicit PeerTubeUploadJournal(const QString &path);
    ~PeerTubeUploadJournal();

    // The entries as the file holds them now.
    QList<Entry> entries() const;
    // Replaces the entry of the same id where it stands, or adds entry last.
    void put(const Entry &entry);
    // Removes the entry, and this process's claim on it.
    void remove(const QString &id);

    // Claims the entry id for this process; false while another live
    // process holds it.
    bool claim(const QString &id);

    // The journal's file in an app-data folder, and in this user's.
    static QString filePathIn(const QString &appDataFolder);
    static QString defaultFilePath();
    // The identity of file on its file system ("device:inode"), or empty.
    static QString fileIdOf(const QString &file);
    // SHA-256 of file's first and last MiB (the whole of a smaller file), in hex.
    static QString edgeDigestOf(const QString &file);

private:
    // Applies change to the entries as the file holds them, under the lock.
    void update(const std::function<void(QList<Entry> &)> &change);
    QList<Entry> read() const;
    void write(const QList<Entry> &entries) const;
    QString claimPath(const QString &id) const;

    QString m_path;
    QHash<QString, std::shared_ptr<QLockFile>> m_claims;
};
