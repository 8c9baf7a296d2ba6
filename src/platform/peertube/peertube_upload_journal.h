#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

// The uploads to a PeerTube instance that are under way, kept in a small
// JSON file so that one cut short (the app quit, the machine slept) goes on
// at the next start instead of starting over. An entry names the upload
// session, the file as it was when sent (size and modification time, so a
// changed file is not resumed) and the playlist it goes to; never a token.
// Every change rewrites the file atomically.
class PeerTubeUploadJournal {
public:
    struct Entry {
        QString instance; // origin of the instance the session is on
        QString uploadId;
        QString file;
        qint64 size = 0;
        QDateTime modified;
        qint64 playlistId = 0;
        qint64 offset = 0; // bytes the instance confirmed holding

        // Whether file is still as it was when the entry was written.
        bool fileUnchanged() const;
    };

    // A journal in path; empty path keeps nothing.
    explicit PeerTubeUploadJournal(const QString &path);

    QList<Entry> entries() const { return m_entries; }
    // Adds entry, or replaces the one of the same upload session.
    void put(const Entry &entry);
    void remove(const QString &uploadId);

    static QString defaultFilePath();

private:
    void save() const;

    QString m_path;
    QList<Entry> m_entries;
};
