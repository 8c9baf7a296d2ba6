#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

// The uploads to a PeerTube instance that are queued or under way, kept in
// a small JSON file so that one cut short (the app quit, the machine slept)
// goes on at the next start instead of being lost or starting over. An entry
// names the file as it was when queued (size and modification time, so a
// changed file is not sent), the playlist it goes to and, once the upload
// has begun, its session; never a token. Entries keep the order of the
// queue. Every change rewrites the file atomically.
//
// Entries of queued jobs have no upload id; a journal reader that requires
// one (the first form of this file) skips them and keeps the rest.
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
        qint64 offset = 0; // bytes the instance confirmed holding

        // Whether file is still as it was when the entry was written.
        bool fileUnchanged() const;
        // A new job's entry for file as it is now, with a fresh id.
        static Entry queued(const QString &instance, const QString &file, qint64 playlistId);
    };

    // A journal in path; empty path keeps nothing.
    explicit PeerTubeUploadJournal(const QString &path);

    QList<Entry> entries() const { return m_entries; }
    // Replaces the entry of the same id where it stands, or adds entry last.
    void put(const Entry &entry);
    void remove(const QString &id);

    // The journal's file in an app-data folder, and in this user's.
    static QString filePathIn(const QString &appDataFolder);
    static QString defaultFilePath();

private:
    void save() const;

    QString m_path;
    QList<Entry> m_entries;
};
