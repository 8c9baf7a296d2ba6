#pragma once

#include "platform/catalog/video_probe.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The local catalog: playlists and their videos in an SQLite database
// (catalog.sqlite, WAL) with the media files beside it in media/, named by
// the SHA-256 of their content. The database and media/ agree whatever
// moment a process dies: a file is copied to media/tmp/, flushed and renamed
// into place before the row that refers to it is committed, and a file is
// deleted only after the commit that dropped its last reference; leftovers
// of a crash are removed the next time a catalog is opened. Only files under
// the names the catalog makes itself are opened or deleted, whatever its rows
// say. A catalog that is damaged or newer than this build is reported and
// never written. An id (of a playlist, an entry or a stored video) is never
// given twice.
//
// Synchronous: one instance belongs to one thread (its connection does).
// Several processes may use one catalog at once.
class LocalCatalogStore {
public:
    struct Result {
        enum Status { Ok, Refused, Failed, Cancelled };
        Status status = Ok;
        QString message; // for people
        qint64 id = 0;   // what a change made
        bool ok() const { return status == Ok; }
    };

    struct Playlist {
        qint64 id = 0;
        QString title;
        QString thumbnail; // absolute path, or empty (also for a name outside the catalog)
        qint64 videoCount = 0;
        QDateTime changed;
        QString subtitle; // titles of its first videos, as the marquee shows them
    };

    struct Entry {
        qint64 id = 0;
        qint64 playlistId = 0;
        QString title;
        QString thumbnail; // absolute path, or empty
        qint64 durationMs = 0;
        QString file; // absolute path of the stored video; empty for a name outside the catalog
        QDateTime added;
    };

    // Told how far a copy has come; answering false cancels it.
    using Progress = std::function<bool(qint64 done, qint64 total)>;

    static constexpr int subtitleTitles = 5;

    explicit LocalCatalogStore(const QString &folder);
    ~LocalCatalogStore();
    LocalCatalogStore(const LocalCatalogStore &) = delete;
    LocalCatalogStore &operator=(const LocalCatalogStore &) = delete;

    // "catalog" in the per-user application-data folder.
    static QString defaultFolder();

    QString folder() const { return m_folder; }
    QString databasePath() const;

    // Opens (or creates) the catalog and brings its schema up to date. On a
    // damaged catalog it fails with a reason naming the file and leaves it as it is.
    Result open();

    // search, when not blank, keeps the playlists whose title holds each of
    // its words (see TitleSearch). total is how many playlists there are
    // (match). For a search that many titles match it is not counted: total
    // is then offset + page->size(), plus one while more follow.
    Result playlists(qint64 offset, int count, QList<Playlist> *page, qint64 *total, const QString &search = {});
    Result videos(qint64 playlistId, qint64 offset, int count, QList<Entry> *page, qint64 *total);
    Result latestVideos(int count, QList<Entry> *latest);

    // Every playlist (every entry of a playlist), in the order playlists()
    // (videos()) gives them, handed to take a page at a time. All pages come
    // from one state of the catalog: a change committed meanwhile by another
    // connection shows no row twice and hides none.
    template<typename Item> using PageTaker = std::function<void(const QList<Item> &page)>;
    Result eachPlaylist(int pageSize, const PageTaker<Playlist> &take, const QString &search = {});
    Result eachVideo(qint64 playlistId, int pageSize, const PageTaker<Entry> &take);
    // A number that changes whenever another connection commits a change.
    qint64 dataVersion();

    // Ok when the playlist is there, giving its title when asked; Refused
    // when it is not (any more).
    Result findPlaylist(qint64 id, QString *title = nullptr);
    Result createPlaylist(const QString &title, const QString &thumbnailFile);
    // Gives the playlist a new title, a new thumbnail, or both (what is not
    // given stays) in one transaction; the old thumbnail's file goes once
    // nothing names it.
    Result updatePlaylist(qint64 id, const std::optional<QString> &title, const std::optional<QString> &thumbnailFile);
    Result removePlaylist(qint64 id);
    Result removeVideo(qint64 playlistId, qint64 entryId);
    // Removes the playlists (the playlist's entries) in one transaction: all
    // of them, or none when one is not (any more) there (Refused; missing
    // then gets those ids). Files that lose their last reference go after
    // the commit. Each id counts once; the work is a few statements over the
    // whole set, not some for each id.
    Result removePlaylists(const QList<qint64> &ids, QList<qint64> *missing = nullptr);
    Result removeVideos(qint64 playlistId, const QList<qint64> &entryIds, QList<qint64> *missing = nullptr);
    // Puts the entry at index (from 0) of its playlist's order, the others
    // keeping theirs. One transaction that rewrites the moved entry's row
    // alone, but for a rare spreading out of the playlist's positions.
    Result moveVideo(qint64 playlistId, qint64 entryId, qint64 index);
    // The same move named by the entry it is to follow (none: it goes
    // first), as a view that shows the order knows it. Found through the
    // order's index, where a place has to be counted to from the start;
    // Refused when that entry is not in the playlist (any more).
    Result moveVideoAfter(qint64 playlistId, qint64 entryId, std::optional<qint64> previousEntryId);
    Result addVideo(qint64 playlistId, const QString &file, VideoProbe &probe, const Progress &progress = {});

    // Integrity, entries without their file, files without an entry, rows
    // naming files outside the catalog and what interrupted copies left.
    // Ok when all is well; otherwise problems lists what is wrong.
    Result check(QStringList *problems);

    // The file names that rows give which the catalog never makes (an
    // absolute path, "..", another folder): such files are never opened,
    // returned or deleted. Empty when all names are the catalog's own.
    QStringList namesOutside();

private:
    QSqlDatabase database() const;
    QString mediaPath(const QString &relative) const;
    Result failed(const QString &what, const QString &why) const;
    // Changes the database and collects files that may have lost their last
    // reference; a Failed result leaves its reason in why.
    using RemovalChange = std::function<Result(QSqlQuery &query, QStringList *files, QString *why)>;
    Result removeWithFiles(const QString &what, const RemovalChange &change);
    // Where an entry stands in its playlist's order (ties go by id).
    struct Place {
        qint64 position = 0;
        qint64 id = 0;
        bool operator<(const Place &other) const
        {
            return position != other.position ? position < other.position : id < other.id;
        }
    };
    // Finds where a move puts the entry: the entries that will stand just
    // before and just after it. Ok, or why the place cannot be had.
    using Neighbours =
            std::function<Result(QSqlQuery &query, std::optional<Place> *before, std::optional<Place> *after)>;
    Result moveBetween(qint64 playlistId, qint64 entryId, const Neighbours &neighbours);
    bool neighboursAt(qint64 playlistId, qint64 entryId, qint64 index, std::optional<Place> *before,
                      std::optional<Place> *after, QSqlQuery *query);
    // The first entry but entryId that comes after place (from the start
    // without one).
    bool entryAfter(qint64 playlistId, qint64 entryId, const std::optional<Place> &place, std::optional<Place> *next,
                    QSqlQuery *query);
    bool spreadPositions(qint64 playlistId, QSqlQuery *query);
    // videoIds: a JSON array of ids, as idSet() makes it.
    bool dropUnreferencedVideos(const QString &videoIds, QStringList *files, QString *why);
    void deleteUnusedFiles(const QStringList &files);
    Result storeThumbnail(const QImage &picture, QString *relative);
    // Puts a playlist's title into the index of titles, in the caller's transaction.
    bool indexTitle(qint64 id, const QString &title, QString *why);
    void removeLeftovers(bool partFilesOnly);
    // Every file name the rows give, as they give it; false when unreadable.
    bool namedFiles(QSet<QString> *files);

    QString m_folder;
    QString m_connection;
    bool m_open = false;
};
