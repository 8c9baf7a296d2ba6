/*
 * Keeps playlists, their entries and the videos behind them in an SQLite database, with the video
 * and thumbnail files under media/ beside it. open() has to succeed first: it registers the
 * connection that the other methods look up by name. Changes that touch files hold MediaLock
 * around a write Transaction, put new files in place before the commit that names them and delete
 * old ones only after the commit that dropped them, so a crash leaves a spare file rather than a
 * row without one. Moves change rows only and need just the transaction. Outcomes travel as a
 * Result: Refused when the request cannot be met, Failed for database or file trouble, Cancelled
 * when the progress callback stops a copy.
 */
#include "platform/catalog/local_catalog_store.h"

#include "platform/catalog/catalog_rules.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLockFile>
#include <QRegularExpression>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QUuid>

#include "platform/catalog/catalog_schema.h"
#include "platform/catalog/catalog_sql.h"
#include "platform/catalog/content_digest.h"
#include "platform/catalog/durable_file.h"
#include "platform/catalog/playlist_title_filter.h"
#include "platform/catalog/title_search.h"

namespace {

const QString databaseName = QStringLiteral("catalog.sqlite");
// 262144 bytes. progressStep is 4194304 bytes, so 16 full chunks pass between two calls of the
// progress callback.
constexpr qint64 copyChunk = 256 << 10;
// How often a copy tells its progress (and hears of a cancel).
constexpr qint64 progressStep = 4 << 20;
// How long SQLite waits for a lock held by another connection before a statement fails as busy.
constexpr int busyTimeoutMs = 10000;
// Longer than busyTimeoutMs, so that a holder of the media lock that spends the full 10 seconds
// waiting for the database still leaves the next one time to get its turn.
constexpr int lockWaitMs = 20000;
// The text is 15 characters and the header's 16th byte is a NUL. The length is given because a
// plain C string would end before that byte.
const QByteArray sqliteHeader("SQLite format 3\0", 16);

qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// For messages only; paths used to open files keep Qt's forward slashes.
QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// Whether relative (to the catalog's folder) is a name this catalog gives
// the files it stores: a digest with the picked file's extension, or a
// thumbnail's. Only such files are ever opened, listed or deleted; a row
// naming anything else (an absolute path, "..", another folder) is
// reported and its file left alone.
bool isMediaName(const QString &relative)
{
    // Compiled once and reused. \z accepts only the very end, where $ would also let a trailing
    // newline through. With 64 lower-case hex digits as the digest, "media/<digest>" and
    // "media/<digest>.mp4" match, while "media/<digest>.tar.gz" does not, because an extension may
    // hold no dot, slash, backslash, colon or control character.
    static const QRegularExpression ours(
            QStringLiteral("^media/(thumbnails/[0-9a-f]{64}\\.jpg|[0-9a-f]{64}(\\.[^./\\\\:\\x00-\\x1f]{1,32})?)\\z"));
    return ours.match(relative).hasMatch();
}

// Held while files in media/ are put in place or removed together with the
// rows that name them, so that no process takes another's new file for a
// leftover. Held for milliseconds; one left by a dead process is taken over.
class MediaLock {
public:
    // Needs media/ to exist already, since the lock file is made inside it; open() creates the
    // folder before the first lock is taken.
    explicit MediaLock(const QString &folder)
        : m_media(QDir(folder).filePath(QStringLiteral("media"))),
          m_lock(QDir(m_media).filePath(QStringLiteral(".lock")))
    {
        // Has to be set before tryLock(), which reads it. Work done under the lock must stay well
        // below these 30 seconds, or another process may take the lock file for a stale one.
        m_lock.setStaleLockTime(30000);
        m_locked = m_lock.tryLock(lockWaitMs);
    }
    // The constructor reports nothing itself, so each user tests this before touching media/. The
    // lock is given back when the object goes out of scope.
    bool locked() const { return m_locked; }
    // Why a change could not take the lock: held by another program, or
    // not made at all (a full disk, say).
    QString why() const
    {
        return m_lock.error() == QLockFile::LockFailedError ? QStringLiteral("another program keeps it locked")
                                                            : DurableFile::lockFileProblem(m_media);
    }

private:
    // Declared before m_lock, because members are initialised in this order and m_lock's path is
    // built from it.
    QString m_media;
    QLockFile m_lock;
    bool m_locked = false;
};

// A transaction that rolls back unless committed.
class Transaction {
public:
    // Write is for anything that changes rows; Read only holds one snapshot over several queries.
    enum Kind { Write, Read };
    // QSqlDatabase is a handle on a shared connection, so queries made later through database()
    // run inside this transaction too. A failed BEGIN shows only in isOpen(), which callers check
    // before their first query.
    explicit Transaction(QSqlDatabase db, Kind kind = Write) : m_db(db)
    {
        // Sent by hand because QSqlDatabase::transaction() issues a plain BEGIN, which takes the
        // write lock only at the first write.
        QSqlQuery begin(m_db);
        // A writer takes the write lock at once, so that it never fails
        // half-way for want of it; a reader sees one state of the catalog.
        m_open = begin.exec(kind == Write ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"));
        if (!m_open)
            m_error = begin.lastError().text();
    }
    // Covers each early return between BEGIN and commit(). Read transactions also end here, with
    // nothing to undo.
    ~Transaction()
    {
        if (m_open)
            m_db.rollback();
    }
    bool isOpen() const { return m_open; }
    QString error() const { return m_error; }
    // After a false return the transaction is over as well: nothing was kept and error() tells
    // why.
    bool commit()
    {
        // Cleared first, so that the destructor does not roll back a second time whichever way the
        // commit goes.
        m_open = false;
        if (m_db.commit())
            return true;
        // Read before the rollback, which may replace the connection's last error. The rollback is
        // needed because a commit that fails as busy leaves SQLite's transaction open.
        m_error = m_db.lastError().text();
        m_db.rollback();
        return false;
    }

private:
    QSqlDatabase m_db;
    bool m_open = false;
    QString m_error;
};

// Each title gets the same ending, the last one included: "A" and "B" give "A. ...B. ...". No
// titles give an empty subtitle.
QString subtitleOf(const QStringList &titles)
{
    QString subtitle;
    for (const QString &title : titles)
        subtitle += title + QStringLiteral(". ...");
    return subtitle;
}

QString outsideProblem(const QString &relative)
{
    return QStringLiteral("an entry names a file outside the catalog: %1").arg(relative);
}

// A removal step whose query failed: the reason goes to why.
LocalCatalogStore::Result queryFailed(const QSqlQuery &query, QString *why)
{
    *why = query.lastError().text();
    // The message stays empty here; removeWithFiles() builds the full one from its own text and
    // why.
    return {LocalCatalogStore::Result::Failed, {}};
}

// Runs query, which lists the asked ids that are not there: Refused when
// it finds any (absent gets them), Failed with why when it cannot run.
LocalCatalogStore::Result refuseMissing(QSqlQuery &query, QList<qint64> *absent, QString *why)
{
    // Emptied first, so that ids from an earlier use of the list are not reported again.
    absent->clear();
    if (!query.exec())
        return queryFailed(query, why);
    while (query.next())
        absent->append(query.value(0).toLongLong());
    if (absent->isEmpty())
        return {};
    // Carries no message, because only the caller knows how many items were asked for and how to
    // word it.
    return {LocalCatalogStore::Result::Refused, {}};
}

} // namespace

// Connections are registered by name for the whole process, so the random part lets several stores
// on the same folder each have their own. Nothing is opened yet: the connection is made in open(),
// which therefore has to run on the thread that will use the store.
LocalCatalogStore::LocalCatalogStore(const QString &folder)
    : m_folder(folder), m_connection(QStringLiteral("catalog-%1").arg(QUuid::createUuid().toString(QUuid::Id128)))
{
}

LocalCatalogStore::~LocalCatalogStore()
{
    // Not registered when open() was never called or gave up before addDatabase().
    if (QSqlDatabase::contains(m_connection)) {
        // The handle is a temporary that is gone by the end of this statement. removeDatabase()
        // needs that, as it must not run while a handle or query still uses the connection.
        database().close();
        QSqlDatabase::removeDatabase(m_connection);
    }
}

QString LocalCatalogStore::defaultFolder()
{
    // Empty when the platform offers no such location. It is passed on as empty, since joining
    // "catalog" to it would give a folder relative to the working directory.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return folder.isEmpty() ? QString() : QDir(folder).filePath(QStringLiteral("catalog"));
}

QString LocalCatalogStore::databasePath() const
{
    return QDir(m_folder).filePath(databaseName);
}

// The false keeps Qt from opening the connection on its own when it is closed. Before open() has
// registered it, the handle returned is invalid and queries on it fail.
QSqlDatabase LocalCatalogStore::database() const
{
    return QSqlDatabase::database(m_connection, false);
}

// Turns a name from a row into a full path, or into an empty string when isMediaName() rejects it.
// A NULL thumbnail reads as an empty name and so comes out empty too, which is how a row without a
// picture reaches the caller.
QString LocalCatalogStore::mediaPath(const QString &relative) const
{
    return isMediaName(relative) ? QDir(m_folder).filePath(relative) : QString();
}

// what is the start of a sentence without a full stop: "Cannot move the video" becomes "Cannot
// move the video in the catalog <path>: <why>".
LocalCatalogStore::Result LocalCatalogStore::failed(const QString &what, const QString &why) const
{
    return {Result::Failed, QStringLiteral("%1 in the catalog %2: %3").arg(what, shown(databasePath()), why)};
}

// Goes from looking to changing: the file's type and header are checked before SQLite gets it, and
// its integrity and schema number before the first statement that may write. A file that fails one
// of these checks therefore stays as it was found.
LocalCatalogStore::Result LocalCatalogStore::open()
{
    const QString path = databasePath();
    const auto damaged = [&path](const QString &why) {
        return Result {
                Result::Failed,
                QStringLiteral("The catalog %1 cannot be used (%2); it is left as it is.").arg(shown(path), why)};
    };
    // Looked at before SQLite creates the file; afterwards a new catalog could not be told from an
    // old one.
    const QFileInfo info(path);
    // A new catalog names no file yet: what media/ holds then is not known
    // to be a leftover, and stays.
    const bool isNew = !info.exists() || info.size() == 0;
    // A link whose target is gone has exists() false but isSymLink() true. Without the second test
    // it would pass for a new catalog; here it is refused as not being a regular file.
    if (info.exists() || info.isSymLink()) {
        if (!info.isFile())
            return damaged(QStringLiteral("it is not a regular file"));
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return damaged(file.errorString());
        // A file shorter than the header gives fewer bytes and so fails the comparison, unless it
        // is empty.
        const QByteArray header = file.read(sqliteHeader.size());
        // An empty file is a catalog whose first transaction never committed.
        if (file.size() > 0 && header != sqliteHeader)
            return damaged(QStringLiteral("it is not a catalog database"));
    } else if (!QDir().mkpath(m_folder) || !QDir().mkpath(QDir(m_folder).filePath(QStringLiteral("media/tmp")))) {
        return damaged(QStringLiteral("its folder cannot be made"));
    }
    // Repeated for a database that exists but has lost its media folder. The lock file and the
    // part files of copies need these folders; mkpath() does nothing when they are there.
    QDir().mkpath(QDir(m_folder).filePath(QStringLiteral("media/tmp")));

    // From here on the destructor has a connection to remove. The local handle db ends with this
    // method; later calls fetch theirs through database().
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    db.setDatabaseName(path);
    // Connect options are read when the connection opens, so this has to come before db.open().
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeoutMs));
    if (!db.open())
        return damaged(db.lastError().text());
    QSqlQuery query(db);
    // Gives the single row "ok" for a sound database and otherwise rows describing faults, of
    // which the first is shown. It is quicker than the integrity_check that check() runs, as it
    // does not compare indexes with their tables.
    if (!query.exec(QStringLiteral("PRAGMA quick_check")) || !query.next())
        return damaged(query.lastError().text());
    if (const QString verdict = query.value(0).toString(); verdict != u"ok")
        return damaged(verdict);
    // A new database reports 0. A number above the one this build knows is refused, because
    // writing to an unknown schema could damage it; lower numbers are left to migrate().
    if (!query.exec(QStringLiteral("PRAGMA user_version")) || !query.next())
        return damaged(query.lastError().text());
    if (query.value(0).toInt() > CatalogSchema::currentVersion())
        return damaged(QStringLiteral("it was made by a newer version of the app"));

    QString problem;
    // WAL lets one connection read while another writes. foreign_keys is off by default and set
    // per connection; without it, deleting a playlist would leave its entries behind. FULL syncs
    // each commit to disk, which matters because files are deleted right after a commit: if a
    // power cut undid that commit, rows would name files that are gone.
    if (!query.exec(QStringLiteral("PRAGMA journal_mode = WAL"))
        || !query.exec(QStringLiteral("PRAGMA foreign_keys = ON"))
        || !query.exec(QStringLiteral("PRAGMA synchronous = FULL")))
        return damaged(query.lastError().text());
    if (!CatalogSchema::migrate(db, &problem))
        return damaged(problem);
    // Set only once the checks, the settings and the migration have all succeeded.
    m_open = true;
    removeLeftovers(isNew);
    return {};
}

// SQLite changes this number when another connection commits, not for commits made through this
// one. It therefore means something only when compared with an earlier value from the same store.
// -1 stands for a failed query.
qint64 LocalCatalogStore::dataVersion()
{
    QSqlQuery query(database());
    if (!query.exec(QStringLiteral("PRAGMA data_version")) || !query.next())
        return -1;
    return query.value(0).toLongLong();
}

// Fills one page, most recently changed playlists first, and sets total. Without search words, or
// when the filter is narrowed, total is the exact number of matches; otherwise it only tells
// whether more rows follow this page.
LocalCatalogStore::Result LocalCatalogStore::playlists(qint64 offset, int count, QList<Playlist> *page, qint64 *total,
                                                       const QString &search)
{
    page->clear();
    // No words means no filter: both queries then read the plain playlists table.
    const QStringList words = TitleSearch::words(search);
    PlaylistTitleFilter filter;
    QString why;
    if (!words.isEmpty() && !filter.prepare(database(), words, &why))
        return failed(QStringLiteral("Cannot read the playlists"), why);
    const QString from = words.isEmpty() ? QStringLiteral("playlists") : PlaylistTitleFilter::source();
    const QString where = words.isEmpty() ? QString() : QStringLiteral(" WHERE ") + filter.condition();
    // Every match is counted only where that is cheap; otherwise one row past
    // the page tells whether more follow.
    const bool counted = words.isEmpty() || filter.narrowed();
    QSqlQuery query(database());
    if (counted) {
        // The same FROM and WHERE serve the count and the page, so both see the same matches. Each
        // prepare() starts with no values, which is why the filter is bound once for each.
        query.prepare(QStringLiteral("SELECT COUNT(*) FROM %1%2").arg(from, where));
        filter.bindTo(query);
        if (!query.exec() || !query.next())
            return failed(QStringLiteral("Cannot read the playlists"), query.lastError().text());
        *total = query.value(0).toLongLong();
    }
    // The id breaks ties between equal changed_ms values. Without it the order of such rows would
    // be open, and paging by OFFSET could repeat one and skip another.
    query.prepare(QStringLiteral("SELECT playlists.id, playlists.title, playlists.thumbnail, playlists.changed_ms,"
                                 " (SELECT COUNT(*) FROM entries WHERE entries.playlist_id = playlists.id)"
                                 " FROM %1%2 ORDER BY playlists.changed_ms DESC, playlists.id DESC LIMIT ? OFFSET ?")
                          .arg(from, where));
    // Values are bound by position, and the filter's placeholders stand before LIMIT and OFFSET,
    // so it must bind first. It is called without search words too, where it must bind nothing.
    filter.bindTo(query);
    query.addBindValue(counted ? count : count + 1);
    query.addBindValue(offset);
    if (!query.exec())
        return failed(QStringLiteral("Cannot read the playlists"), query.lastError().text());
    while (query.next()) {
        // The columns are not read in order: the entry count (4) goes in before the time of change
        // (3). The subtitle is filled in by the last loop.
        page->append({query.value(0).toLongLong(),
                      query.value(1).toString(),
                      mediaPath(query.value(2).toString()),
                      query.value(4).toLongLong(),
                      QDateTime::fromMSecsSinceEpoch(query.value(3).toLongLong()),
                      {}});
    }
    // With count 50 and offset 100, 51 rows give a total of 151 and the page is cut to 50, so a
    // caller at 150 knows to ask again. 20 rows give 120, which is the real end.
    if (!counted) {
        // The row past the page is there only to be counted.
        *total = offset + page->size();
        if (page->size() > count)
            page->removeLast();
    }
    // Prepared once and run for each playlist on the page, reading at most subtitleTitles titles
    // in the playlist's own order.
    QSqlQuery titles(database());
    titles.prepare(QStringLiteral("SELECT title FROM entries WHERE playlist_id = ? ORDER BY position, id LIMIT ?"));
    for (Playlist &playlist : *page) {
        // exec() sets addBindValue() back to the first placeholder, so each round binds the same
        // two places anew.
        titles.addBindValue(playlist.id);
        titles.addBindValue(subtitleTitles);
        if (!titles.exec())
            return failed(QStringLiteral("Cannot read the playlists"), titles.lastError().text());
        QStringList first;
        while (titles.next())
            first.append(titles.value(0).toString());
        playlist.subtitle = subtitleOf(first);
    }
    return {};
}

namespace {

// videos() and latestVideos() read these columns by number, so a change of order has to be made in
// both. The text already holds FROM and the join; callers append only their conditions, order and
// limit.
const QString entryColumns = QStringLiteral(
        "entries.id, entries.playlist_id, entries.title, videos.thumbnail, videos.duration_ms, videos.file,"
        " entries.added_ms FROM entries JOIN videos ON videos.id = entries.video_id");

} // namespace

// An id that names no playlist gives an empty page, a total of 0 and Ok, not a refusal. The count
// and the page are separate statements; eachVideo() wraps them in one read transaction so that
// they agree.
LocalCatalogStore::Result LocalCatalogStore::videos(qint64 playlistId, qint64 offset, int count, QList<Entry> *page,
                                                    qint64 *total)
{
    page->clear();
    QSqlQuery query(database());
    query.prepare(QStringLiteral("SELECT COUNT(*) FROM entries WHERE playlist_id = ?"));
    query.addBindValue(playlistId);
    if (!query.exec() || !query.next())
        return failed(QStringLiteral("Cannot read the videos"), query.lastError().text());
    *total = query.value(0).toLongLong();
    // neighboursAt(), entryAfter() and spreadPositions() sort by the same pair. They have to stay
    // alike, or an entry moved to a given index would show up in another row.
    query.prepare(
            QStringLiteral(
                    "SELECT %1 WHERE entries.playlist_id = ? ORDER BY entries.position, entries.id LIMIT ? OFFSET ?")
                    .arg(entryColumns));
    query.addBindValue(playlistId);
    query.addBindValue(count);
    query.addBindValue(offset);
    if (!query.exec())
        return failed(QStringLiteral("Cannot read the videos"), query.lastError().text());
    while (query.next()) {
        page->append({query.value(0).toLongLong(), query.value(1).toLongLong(), query.value(2).toString(),
                      mediaPath(query.value(3).toString()), query.value(4).toLongLong(),
                      mediaPath(query.value(5).toString()),
                      QDateTime::fromMSecsSinceEpoch(query.value(6).toLongLong())});
    }
    return {};
}

namespace {

// Hands take each page that read (offset, page, total) gives, to the last.
template<typename Item, typename Read>
LocalCatalogStore::Result eachPage(Read read, const LocalCatalogStore::PageTaker<Item> &take)
{
    // total starts at 1 only to enter the loop; each read then replaces it. 120 rows in pages of
    // 50 are read at offsets 0, 50 and 100, and the loop ends at 120.
    for (qint64 offset = 0, total = 1; offset < total;) {
        QList<Item> page;
        if (const LocalCatalogStore::Result result = read(offset, &page, &total); !result.ok())
            return result;
        // Ends the walk when total promises more than the query returns, as the offset would
        // otherwise stand still forever.
        if (page.isEmpty())
            break;
        take(page);
        offset += page.size();
    }
    return {};
}

} // namespace

// One read transaction spans the whole walk, so a commit by another process cannot shift rows
// between pages. take runs inside it and must not change the catalog through this store, because
// SQLite does not nest BEGIN.
LocalCatalogStore::Result LocalCatalogStore::eachPlaylist(int pageSize, const PageTaker<Playlist> &take,
                                                          const QString &search)
{
    const Transaction snapshot(database(), Transaction::Read);
    if (!snapshot.isOpen())
        return failed(QStringLiteral("Cannot read the playlists"), snapshot.error());
    return eachPage<Playlist>(
            [this, pageSize, &search](qint64 offset, QList<Playlist> *page, qint64 *total) {
                return playlists(offset, pageSize, page, total, search);
            },
            take);
}

// Walks one snapshot in the same way as eachPlaylist(). For an empty or unknown playlist take is
// never called and the result is Ok.
LocalCatalogStore::Result LocalCatalogStore::eachVideo(qint64 playlistId, int pageSize, const PageTaker<Entry> &take)
{
    const Transaction snapshot(database(), Transaction::Read);
    if (!snapshot.isOpen())
        return failed(QStringLiteral("Cannot read the videos"), snapshot.error());
    return eachPage<Entry>(
            [this, playlistId, pageSize](qint64 offset, QList<Entry> *page, qint64 *total) {
                return videos(playlistId, offset, pageSize, page, total);
            },
            take);
}

// Lists entries across all playlists, not distinct videos: one video added to two playlists can
// appear twice. The id settles equal times, the later entry first.
LocalCatalogStore::Result LocalCatalogStore::latestVideos(int count, QList<Entry> *latest)
{
    latest->clear();
    QSqlQuery query(database());
    query.prepare(
            QStringLiteral("SELECT %1 ORDER BY entries.added_ms DESC, entries.id DESC LIMIT ?").arg(entryColumns));
    query.addBindValue(count);
    if (!query.exec())
        return failed(QStringLiteral("Cannot read the latest videos"), query.lastError().text());
    while (query.next()) {
        latest->append({query.value(0).toLongLong(), query.value(1).toLongLong(), query.value(2).toString(),
                        mediaPath(query.value(3).toString()), query.value(4).toLongLong(),
                        mediaPath(query.value(5).toString()),
                        QDateTime::fromMSecsSinceEpoch(query.value(6).toLongLong())});
    }
    return {};
}

// The caller must hold the media lock until the row naming the file has committed; before that,
// another process opening the catalog would delete the file as a leftover.
LocalCatalogStore::Result LocalCatalogStore::storeThumbnail(const QImage &picture, QString *relative)
{
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    // Only shrinks, keeping the proportions. A picture that already fits on both sides is stored
    // at its own size.
    const QImage fitted =
            picture.width() > CatalogRules::thumbnailSide || picture.height() > CatalogRules::thumbnailSide
            ? picture.scaled(CatalogRules::thumbnailSide, CatalogRules::thumbnailSide, Qt::KeepAspectRatio,
                             Qt::SmoothTransformation)
            : picture;
    if (!fitted.save(&buffer, "JPEG", 85))
        return failed(QStringLiteral("Cannot encode a thumbnail"), QStringLiteral("JPEG encoding failed"));
    // The digest is taken from the encoded JPEG, so equal results share one file, and a row that
    // drops its thumbnail may not be the last to name it. The name is handed out before the write,
    // which lets addVideo() offer it for deletion when the write fails.
    const QString digest = QString::fromLatin1(QCryptographicHash::hash(jpeg, QCryptographicHash::Sha256).toHex());
    *relative = QStringLiteral("media/thumbnails/%1.jpg").arg(digest);
    QString problem;
    if (!DurableFile::write(mediaPath(*relative), jpeg, QDir(m_folder).filePath(QStringLiteral("media/tmp")), &problem))
        return failed(QStringLiteral("Cannot store a thumbnail"), problem);
    return {};
}

// title may be null when only the playlist's existence matters, as in addVideo(). A playlist that
// is gone is Refused, while a query that cannot run is Failed.
LocalCatalogStore::Result LocalCatalogStore::findPlaylist(qint64 id, QString *title)
{
    QSqlQuery query(database());
    query.prepare(QStringLiteral("SELECT title FROM playlists WHERE id = ?"));
    query.addBindValue(id);
    if (!query.exec())
        return failed(QStringLiteral("Cannot find the playlist"), query.lastError().text());
    if (!query.next())
        return {Result::Refused, QStringLiteral("There is no such playlist any more.")};
    if (title)
        *title = query.value(0).toString();
    return {};
}

// The title and picture are checked before any lock is taken, so bad input costs other processes
// no waiting. An empty thumbnailFile means a playlist without a picture.
LocalCatalogStore::Result LocalCatalogStore::createPlaylist(const QString &typedTitle, const QString &thumbnailFile)
{
    QString problem;
    const QString title = CatalogRules::title(typedTitle, &problem);
    if (title.isEmpty())
        return {Result::Refused, problem};
    QString thumbnail;
    QImage picture;
    if (!thumbnailFile.isEmpty()) {
        picture = CatalogRules::thumbnailPicture(thumbnailFile, &problem);
        if (picture.isNull())
            return {Result::Refused, problem};
    }
    // Declared before the transaction and so destroyed after it: the lock covers the time from
    // writing the file to the end of the commit or rollback.
    const MediaLock lock(m_folder);
    if (!lock.locked())
        return failed(QStringLiteral("Cannot create the playlist"), lock.why());
    if (!picture.isNull()) {
        if (Result stored = storeThumbnail(picture, &thumbnail); !stored.ok())
            return stored;
    }
    Transaction transaction(database());
    if (!transaction.isOpen())
        return failed(QStringLiteral("Cannot create the playlist"), transaction.error());
    QSqlQuery insert(database());
    insert.prepare(
            QStringLiteral("INSERT INTO playlists (title, thumbnail, created_ms, changed_ms) VALUES (?, ?, ?, ?)"));
    const qint64 now = nowMs();
    insert.addBindValue(title);
    // NULL rather than an empty string, because the queries that gather file names pick thumbnails
    // with IS NOT NULL.
    insert.addBindValue(thumbnail.isEmpty() ? QVariant() : QVariant(thumbnail));
    insert.addBindValue(now);
    insert.addBindValue(now);
    if (!insert.exec())
        return failed(QStringLiteral("Cannot create the playlist"), insert.lastError().text());
    // Read before indexTitle() inserts its own row, since SQLite keeps the last row id for the
    // connection and not for each query.
    const qint64 id = insert.lastInsertId().toLongLong();
    // In the same transaction as the row, so that a title and its search entry are kept or dropped
    // together.
    if (QString why; !indexTitle(id, title, &why))
        return failed(QStringLiteral("Cannot create the playlist"), why);
    if (!transaction.commit())
        return failed(QStringLiteral("Cannot create the playlist"), transaction.error());
    return {Result::Ok, {}, id};
}

// Deleting first makes one method serve both cases: for a new playlist the DELETE finds nothing,
// for a renamed one it drops the old text. It has to run in the caller's write transaction, so
// that a failed INSERT also brings the deleted row back.
bool LocalCatalogStore::indexTitle(qint64 id, const QString &title, QString *why)
{
    QSqlQuery query(database());
    query.prepare(QStringLiteral("DELETE FROM playlist_search WHERE rowid = ?"));
    query.addBindValue(id);
    if (query.exec()) {
        query.prepare(QStringLiteral("INSERT INTO playlist_search (rowid, folded) VALUES (?, ?)"));
        query.addBindValue(id);
        query.addBindValue(TitleSearch::folded(title));
        if (query.exec())
            return true;
    }
    *why = query.lastError().text();
    return false;
}

// An argument without a value leaves that part as it is. A title that is given but comes out empty
// from CatalogRules is refused, so a title cannot be cleared this way.
LocalCatalogStore::Result LocalCatalogStore::updatePlaylist(qint64 id, const std::optional<QString> &typedTitle,
                                                            const std::optional<QString> &thumbnailFile)
{
    const QString what = QStringLiteral("Cannot change the playlist");
    QString problem;
    QString title;
    if (typedTitle) {
        title = CatalogRules::title(*typedTitle, &problem);
        if (title.isEmpty())
            return {Result::Refused, problem};
    }
    QImage picture;
    if (thumbnailFile) {
        picture = CatalogRules::thumbnailPicture(*thumbnailFile, &problem);
        if (picture.isNull())
            return {Result::Refused, problem};
    }
    const MediaLock lock(m_folder);
    if (!lock.locked())
        return failed(what, lock.why());
    QString thumbnail;
    if (!picture.isNull()) {
        if (Result stored = storeThumbnail(picture, &thumbnail); !stored.ok())
            return stored;
    }
    QString oldThumbnail;
    // A lambda, so that on each way out the transaction has committed or rolled back before
    // deleteUnusedFiles() asks which names are in use.
    const auto record = [&]() -> Result {
        Transaction transaction(database());
        if (!transaction.isOpen())
            return failed(what, transaction.error());
        QSqlQuery query(database());
        // The old values are read under the write lock, so a title or thumbnail that is to stay is
        // written back as it is now and not as another process had it earlier.
        query.prepare(QStringLiteral("SELECT title, thumbnail FROM playlists WHERE id = ?"));
        query.addBindValue(id);
        if (!query.exec())
            return failed(what, query.lastError().text());
        if (!query.next())
            return {Result::Refused, QStringLiteral("There is no such playlist any more.")};
        if (!typedTitle)
            title = query.value(0).toString();
        oldThumbnail = query.value(1).toString();
        if (!thumbnailFile)
            thumbnail = oldThumbnail;
        query.prepare(QStringLiteral("UPDATE playlists SET title = ?, thumbnail = ?, changed_ms = ? WHERE id = ?"));
        query.addBindValue(title);
        query.addBindValue(thumbnail.isEmpty() ? QVariant() : QVariant(thumbnail));
        query.addBindValue(nowMs());
        query.addBindValue(id);
        if (!query.exec())
            return failed(what, query.lastError().text());
        if (QString why; !indexTitle(id, title, &why))
            return failed(what, why);
        if (!transaction.commit())
            return failed(what, transaction.error());
        return {Result::Ok, {}, id};
    };
    // After a success the old picture is offered for deletion, after a failure the new one. If the
    // playlist was gone, oldThumbnail is still empty and the new picture is offered. A picture
    // that another row names is kept either way.
    const Result recorded = record();
    // Only one of the two pictures is named now; the other may be nobody's.
    if (thumbnailFile && oldThumbnail != thumbnail)
        deleteUnusedFiles({recorded.ok() ? oldThumbnail : thumbnail});
    return recorded;
}

// Runs change in a write transaction under the media lock; once that has
// committed, deletes the files change collected that nothing names any more.
LocalCatalogStore::Result LocalCatalogStore::removeWithFiles(const QString &what, const RemovalChange &change)
{
    const MediaLock lock(m_folder);
    if (!lock.locked())
        return failed(what, lock.why());
    // Filled by change while the rows still exist, and used only after the commit; deleting
    // earlier could leave a rolled-back row without its file.
    QStringList files;
    {
        // The block ends the query and the transaction before any file is deleted, while the media
        // lock is still held.
        Transaction transaction(database());
        if (!transaction.isOpen())
            return failed(what, transaction.error());
        QSqlQuery query(database());
        QString why;
        // A Failed result holds only a bare reason in why and is worded here. A Refused one
        // already is a full sentence and passes unchanged. Either return rolls the transaction
        // back.
        if (const Result changed = change(query, &files, &why); !changed.ok())
            return changed.status == Result::Failed ? failed(what, why) : changed;
        if (!transaction.commit())
            return failed(what, transaction.error());
    }
    deleteUnusedFiles(files);
    return {};
}

LocalCatalogStore::Result LocalCatalogStore::removePlaylist(qint64 id)
{
    return removePlaylists({id});
}

LocalCatalogStore::Result LocalCatalogStore::removeVideo(qint64 playlistId, qint64 entryId)
{
    return removeVideos(playlistId, {entryId});
}

// All or nothing: a single unknown id refuses the whole call, and missing, when given, gets the
// absent ids. An empty list succeeds without taking a lock.
LocalCatalogStore::Result LocalCatalogStore::removePlaylists(const QList<qint64> &ids, QList<qint64> *missing)
{
    if (ids.isEmpty()) {
        if (missing)
            missing->clear();
        return {};
    }
    // One JSON array bound as a single value and unpacked by json_each(), so the statements stay
    // the same for any number of ids and do not meet SQLite's limit on bound values.
    const QString set = CatalogSql::idSet(ids);
    const bool one = ids.size() == 1;
    QList<qint64> absent;
    return removeWithFiles(
            one ? QStringLiteral("Cannot remove the playlist") : QStringLiteral("Cannot remove the playlists"),
            [&](QSqlQuery &query, QStringList *files, QString *why) -> Result {
                query.prepare(QStringLiteral("SELECT asked.value FROM json_each(?) AS asked WHERE NOT EXISTS"
                                             " (SELECT 1 FROM playlists WHERE id = asked.value)"));
                query.addBindValue(set);
                const Result found = refuseMissing(query, &absent, why);
                // Also written on success, where it empties whatever the caller's list held.
                if (missing)
                    *missing = absent;
                if (found.status != Result::Ok) {
                    if (found.status == Result::Refused)
                        return {Result::Refused,
                                one ? QStringLiteral("There is no such playlist any more.")
                                    : QStringLiteral(
                                              "Not all of these playlists are there any more (%1 gone); nothing was "
                                              "removed.")
                                                .arg(absent.size())};
                    return found;
                }
                // Thumbnails have to be read before the DELETE, as nothing names them afterwards.
                query.prepare(
                        QStringLiteral("SELECT thumbnail FROM playlists WHERE id IN (SELECT value FROM json_each(?))"
                                       " AND thumbnail IS NOT NULL"));
                query.addBindValue(set);
                if (!query.exec())
                    return queryFailed(query, why);
                while (query.next())
                    files->append(query.value(0).toString());
                // Collected before the DELETE too, because the cascade takes the entries that link
                // playlists to videos. The result is a JSON array, which dropUnreferencedVideos()
                // can bind as it is; playlists without entries give "[]".
                const QString videoIds =
                        QStringLiteral("SELECT json_group_array(video_id) FROM (SELECT DISTINCT video_id FROM entries"
                                       " WHERE playlist_id IN (SELECT value FROM json_each(?)))");
                query.prepare(videoIds);
                query.addBindValue(set);
                if (!query.exec() || !query.next())
                    return queryFailed(query, why);
                const QString videos = query.value(0).toString();
                // Their entries go with them (ON DELETE CASCADE).
                for (const QString &statement :
                     {QStringLiteral("DELETE FROM playlists WHERE id IN (SELECT value FROM json_each(?))"),
                      QStringLiteral("DELETE FROM playlist_search WHERE rowid IN (SELECT value FROM json_each(?))")}) {
                    // The search table needs its own statement, since the cascade reaches only the
                    // entries.
                    query.prepare(statement);
                    query.addBindValue(set);
                    if (!query.exec())
                        return queryFailed(query, why);
                }
                // Comes after the DELETE, because it keeps videos that an entry still refers to. A
                // video in playlists 1 and 2 stays when only 1 is removed and goes when both are.
                if (!dropUnreferencedVideos(videos, files, why))
                    return {Result::Failed, {}};
                return {};
            });
}

// All or nothing, like removePlaylists(). An entry that exists but belongs to another playlist
// counts as missing here.
LocalCatalogStore::Result LocalCatalogStore::removeVideos(qint64 playlistId, const QList<qint64> &entryIds,
                                                          QList<qint64> *missing)
{
    if (entryIds.isEmpty()) {
        if (missing)
            missing->clear();
        return {};
    }
    const QString set = CatalogSql::idSet(entryIds);
    const bool one = entryIds.size() == 1;
    QList<qint64> absent;
    // A set, so that an id asked twice counts once. For 5, 5, 7 the two deleted rows match a size
    // of 2; compared with the list's 3 they would look like a missing entry.
    const QSet<qint64> asked(entryIds.cbegin(), entryIds.cend());
    if (missing)
        missing->clear();
    return removeWithFiles(
            one ? QStringLiteral("Cannot remove the video") : QStringLiteral("Cannot remove the videos"),
            [&](QSqlQuery &query, QStringList *files, QString *why) -> Result {
                // Deleted first and counted after, so that the ids asked
                // are looked up once; when some were not there the
                // transaction rolls back and nothing is removed.
                query.prepare(CatalogSql::removeEntries());
                query.addBindValue(playlistId);
                query.addBindValue(set);
                if (!query.exec())
                    return queryFailed(query, why);
                // Entries of one playlist can share a video, so the video ids are gathered without
                // repeats.
                QSet<qint64> deleted;
                QSet<qint64> videoIds;
                while (query.next()) {
                    deleted.insert(query.value(0).toLongLong());
                    videoIds.insert(query.value(1).toLongLong());
                }
                // next() also returns false on an error. Without this test a statement that broke
                // off half-way would be reported as entries that are gone.
                if (query.lastError().isValid())
                    return queryFailed(query, why);
                // Asked for 5, 7 and 9 with 7 in another playlist, the statement deletes 5 and 9:
                // 2 is less than 3, absent becomes 7, and the refusal rolls the two deletions
                // back.
                if (deleted.size() < asked.size()) {
                    for (qint64 id : entryIds)
                        if (!deleted.contains(id) && !absent.contains(id))
                            absent.append(id);
                    if (missing)
                        *missing = absent;
                    return {Result::Refused,
                            one ? QStringLiteral("This video is no longer in the playlist.")
                                : QStringLiteral(
                                          "Not all of these videos are in the playlist any more (%1 gone); nothing "
                                          "was removed.")
                                            .arg(absent.size())};
                }
                const QString videos = CatalogSql::idSet(QList<qint64>(videoIds.cbegin(), videoIds.cend()));
                if (!dropUnreferencedVideos(videos, files, why))
                    return {Result::Failed, {}};
                // Because playlists() sorts by changed_ms, this also brings the playlist to the
                // front of the list.
                query.prepare(QStringLiteral("UPDATE playlists SET changed_ms = ? WHERE id = ?"));
                query.addBindValue(nowMs());
                query.addBindValue(playlistId);
                if (!query.exec())
                    return queryFailed(query, why);
                return {};
            });
}

// newIndex counts from 0 and is the place the entry will have after the move. With 3 entries 0, 1
// and 2 are valid. Index 3 skips both other entries, finds nothing before it and is refused as
// "place 4", since the message counts from 1. Index 0 needs no entry before it and is always
// accepted.
LocalCatalogStore::Result LocalCatalogStore::moveVideo(qint64 playlistId, qint64 entryId, qint64 newIndex)
{
    return moveBetween(
            playlistId, entryId,
            [=, this](QSqlQuery &query, std::optional<Place> *before, std::optional<Place> *after) -> Result {
                if (newIndex >= 0 && !neighboursAt(playlistId, entryId, newIndex, before, after, &query))
                    return {Result::Failed, query.lastError().text()};
                // Past the end no entry stands before it either; the playlist is
                // counted only then, not on every move.
                if (newIndex < 0 || (newIndex > 0 && !*before)) {
                    query.prepare(QStringLiteral("SELECT COUNT(*) FROM entries WHERE playlist_id = ?"));
                    query.addBindValue(playlistId);
                    if (!query.exec() || !query.next())
                        return {Result::Failed, query.lastError().text()};
                    return {Result::Refused,
                            QStringLiteral("There is no place %1 in this playlist; it holds %2 video(s).")
                                    .arg(newIndex + 1)
                                    .arg(query.value(0).toLongLong())};
                }
                return {};
            });
}

// Names the entry to follow instead of an index, so rows added or removed elsewhere meanwhile do
// not change where the video lands. Without a previous entry it goes to the front.
LocalCatalogStore::Result LocalCatalogStore::moveVideoAfter(qint64 playlistId, qint64 entryId,
                                                            std::optional<qint64> previousEntryId)
{
    return moveBetween(
            playlistId, entryId,
            [=, this](QSqlQuery &query, std::optional<Place> *before, std::optional<Place> *after) -> Result {
                // moveBetween() may call this twice, the second time after new positions were
                // written, so nothing from the first call may remain.
                before->reset();
                if (previousEntryId) {
                    const Result changed {Result::Refused,
                                          QStringLiteral("The playlist changed meanwhile; it is shown as it is now.")};
                    // An entry cannot follow itself, and the search for neighbours leaves the
                    // moved entry out.
                    if (*previousEntryId == entryId)
                        return changed;
                    query.prepare(QStringLiteral("SELECT position FROM entries WHERE id = ? AND playlist_id = ?"));
                    query.addBindValue(*previousEntryId);
                    query.addBindValue(playlistId);
                    if (!query.exec())
                        return {Result::Failed, query.lastError().text()};
                    if (!query.next())
                        return changed;
                    *before = Place {query.value(0).toLongLong(), *previousEntryId};
                }
                // Finds what follows the previous entry now, not what followed it when the user
                // chose the place.
                if (!entryAfter(playlistId, entryId, *before, after, &query))
                    return {Result::Failed, query.lastError().text()};
                return {};
            });
}

// Shared by both kinds of move: neighbours picks the entries to stand between, and this method
// writes a position that sorts there. Finding and writing share one write transaction, so no other
// process can change the order in between. Usually only the moved entry's position is rewritten.
LocalCatalogStore::Result LocalCatalogStore::moveBetween(qint64 playlistId, qint64 entryId,
                                                         const Neighbours &neighbours)
{
    const QString what = QStringLiteral("Cannot move the video");
    Transaction transaction(database());
    if (!transaction.isOpen())
        return failed(what, transaction.error());
    QSqlQuery query(database());
    query.prepare(QStringLiteral("SELECT position FROM entries WHERE id = ? AND playlist_id = ?"));
    query.addBindValue(entryId);
    query.addBindValue(playlistId);
    if (!query.exec())
        return failed(what, query.lastError().text());
    if (!query.next())
        return {Result::Refused, QStringLiteral("This video is no longer in the playlist.")};
    const Place current {query.value(0).toLongLong(), entryId};
    std::optional<Place> before;
    std::optional<Place> after;
    // Empty when the neighbours were found. A Failed result from the callback carries only the
    // database's reason and is worded here, while a refusal goes to the user as it is.
    const auto place = [&]() -> std::optional<Result> {
        const Result found = neighbours(query, &before, &after);
        if (found.status == Result::Failed)
            return failed(what, found.message);
        if (!found.ok())
            return found;
        return std::nullopt;
    };
    if (const auto unplaced = place())
        return *unplaced;
    // Already there: nothing to write.
    if ((!before || *before < current) && (!after || current < *after))
        return {};
    // No whole number left between the two: lay the playlist's positions
    // out a gap apart again (rare: some 30 moves into one place).
    if (before && after && after->position - before->position < 2) {
        // before and after still hold the old positions after this, so they have to be looked up
        // again before the new one is worked out.
        if (!spreadPositions(playlistId, &query))
            return failed(what, query.lastError().text());
        if (const auto unplaced = place())
            return *unplaced;
    }
    // Between 10 and 12 the result is 11; 10 and 11 have no number between them and were spread
    // out above. At either end the entry goes one gap outside, so moves to the front can make
    // positions negative, which is fine as only their order counts. With no neighbours at all the
    // method has already returned.
    const qint64 position = !before ? (after ? after->position - CatalogSchema::positionGap : 0)
            : !after                ? before->position + CatalogSchema::positionGap
                                    : before->position + (after->position - before->position) / 2;
    query.prepare(QStringLiteral("UPDATE entries SET position = ? WHERE id = ?"));
    query.addBindValue(position);
    query.addBindValue(entryId);
    if (!query.exec())
        return failed(what, query.lastError().text());
    query.prepare(QStringLiteral("UPDATE playlists SET changed_ms = ? WHERE id = ?"));
    query.addBindValue(nowMs());
    query.addBindValue(playlistId);
    if (!query.exec())
        return failed(what, query.lastError().text());
    if (!transaction.commit())
        return failed(what, transaction.error());
    return {};
}

// The entries that will stand just before and just after entryId once it
// is at index, that is, at index - 1 and index of the others.
bool LocalCatalogStore::neighboursAt(qint64 playlistId, qint64 entryId, qint64 index, std::optional<Place> *before,
                                     std::optional<Place> *after, QSqlQuery *query)
{
    // Both are cleared because too few rows leave them unset, and moveVideo() reads an empty
    // before as a place past the end.
    before->reset();
    after->reset();
    // Nothing stands before the first place, and the query below would need an offset of -1.
    if (index == 0)
        return entryAfter(playlistId, entryId, std::nullopt, after, query);
    // The moved entry is left out, so the index counts the others. With A, B, C, D and index 2,
    // OFFSET 1 LIMIT 2 gives B and C, and the entry lands between them as the third.
    query->prepare(QStringLiteral("SELECT position, id FROM entries WHERE playlist_id = ? AND id <> ?"
                                  " ORDER BY position, id LIMIT 2 OFFSET ?"));
    query->addBindValue(playlistId);
    query->addBindValue(entryId);
    query->addBindValue(index - 1);
    if (!query->exec())
        return false;
    if (query->next())
        *before = Place {query->value(0).toLongLong(), query->value(1).toLongLong()};
    if (query->next())
        *after = Place {query->value(0).toLongLong(), query->value(1).toLongLong()};
    return true;
}

// Finds the first entry after place in playlist order, or the first of all when place is empty,
// never the moved entry itself. At the end next stays empty and the result is still true; false
// means the query failed.
bool LocalCatalogStore::entryAfter(qint64 playlistId, qint64 entryId, const std::optional<Place> &place,
                                   std::optional<Place> *next, QSqlQuery *query)
{
    next->reset();
    // Compares position and id as a pair, as the sorting does, so entries with equal positions are
    // neither skipped nor returned again.
    query->prepare(QStringLiteral("SELECT position, id FROM entries WHERE playlist_id = ? AND id <> ?")
                   + (place ? QStringLiteral(" AND (position, id) > (?, ?)") : QString())
                   + QStringLiteral(" ORDER BY position, id LIMIT 1"));
    query->addBindValue(playlistId);
    query->addBindValue(entryId);
    // These two placeholders exist only when the condition was added above, so the same test
    // guards both.
    if (place) {
        query->addBindValue(place->position);
        query->addBindValue(place->id);
    }
    if (!query->exec())
        return false;
    if (query->next())
        *next = Place {query->value(0).toLongLong(), query->value(1).toLongLong()};
    return true;
}

// Numbers the entries from 1 in their present order and multiplies by the gap, giving one gap, two
// gaps, three gaps. The order does not change, only the room between neighbours.
bool LocalCatalogStore::spreadPositions(qint64 playlistId, QSqlQuery *query)
{
    query->prepare(QStringLiteral("UPDATE entries SET position = numbered.n * ?"
                                  " FROM (SELECT id, ROW_NUMBER() OVER (ORDER BY position, id) AS n"
                                  " FROM entries WHERE playlist_id = ?) AS numbered WHERE numbered.id = entries.id"));
    query->addBindValue(CatalogSchema::positionGap);
    query->addBindValue(playlistId);
    return query->exec();
}

// In the transaction that dropped entries: the rows of the videos that no
// entry refers to any more go in it too, so that no row outlives its last
// entry; their files are collected for deleteUnusedFiles() after the commit.
bool LocalCatalogStore::dropUnreferencedVideos(const QString &videoIds, QStringList *files, QString *why)
{
    // One text for the SELECT and the DELETE, so that the files collected belong to exactly the
    // rows that go. The two must run in one transaction, or an entry added between them could make
    // them differ.
    const QString unreferenced = QStringLiteral(" FROM videos WHERE id IN (SELECT value FROM json_each(?))"
                                                " AND NOT EXISTS (SELECT 1 FROM entries WHERE video_id = videos.id)");
    QSqlQuery query(database());
    query.prepare(QStringLiteral("SELECT file, thumbnail") + unreferenced);
    query.addBindValue(videoIds);
    if (query.exec()) {
        // A NULL thumbnail is added as an empty string; deleteUnusedFiles() drops it, as it is no
        // media name.
        while (query.next())
            *files << query.value(0).toString() << query.value(1).toString();
        query.prepare(QStringLiteral("DELETE") + unreferenced);
        query.addBindValue(videoIds);
        if (query.exec())
            return true;
    }
    *why = query.lastError().text();
    return false;
}

// Deletes those of files (relative to the catalog) that no row names. Only
// after the commit that dropped their last reference, under the media lock;
// a crash before leaves files that the next open removes. One query for
// them all: the names in use are read once, not once for each file.
void LocalCatalogStore::deleteUnusedFiles(const QStringList &files)
{
    // Only avoids repeats: several removed rows may name the same thumbnail.
    QSet<QString> seen;
    QStringList ours;
    for (const QString &file : files) {
        if (isMediaName(file) && !seen.contains(file)) { // never a file outside the catalog
            seen.insert(file);
            ours.append(file);
        }
    }
    if (ours.isEmpty())
        return;
    // The IS NOT NULL tests are essential: NOT IN is never true against a list that holds a NULL,
    // so a single row without a thumbnail would keep every file from being deleted.
    QSqlQuery unused(database());
    unused.prepare(QStringLiteral("SELECT value FROM json_each(?) WHERE value NOT IN"
                                  " (SELECT thumbnail FROM playlists WHERE thumbnail IS NOT NULL"
                                  " UNION ALL SELECT thumbnail FROM videos WHERE thumbnail IS NOT NULL"
                                  " UNION ALL SELECT file FROM videos)"));
    unused.addBindValue(
            QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(ours)).toJson(QJsonDocument::Compact)));
    // If the names in use cannot be read, no file is deleted. The change itself has already been
    // settled, so nothing is reported, and a later open() can clear up.
    if (!unused.exec())
        return;
    while (unused.next())
        QFile::remove(mediaPath(unused.value(0).toString()));
}

// The long part, probing and copying into media/tmp, runs without the media lock or a transaction,
// so other processes can go on changing the catalog. Both are taken only at the end, to put the
// file in place and record it.
LocalCatalogStore::Result LocalCatalogStore::addVideo(qint64 playlistId, const QString &file, VideoProbe &probe,
                                                      const Progress &progress)
{
    QString problem;
    // Checked early to save a pointless copy, and again in record(), as the playlist can go
    // meanwhile.
    if (const Result found = findPlaylist(playlistId); !found.ok())
        return found;
    if (!CatalogRules::isReadableRegularFile(file, &problem))
        return {Result::Refused, problem};
    VideoFacts facts;
    if (!probe.probe(file, &facts, &problem))
        return {Result::Refused, problem};

    // Copied and hashed at once into a file of our own, flushed to disk,
    // then renamed to its digest.
    const QString tmpFolder = QDir(m_folder).filePath(QStringLiteral("media/tmp"));
    DurableFile copy(tmpFolder);
    if (!copy.open(&problem))
        return failed(QStringLiteral("Cannot add the video"), problem);
    QFile source(file);
    if (!source.open(QIODevice::ReadOnly))
        return {Result::Refused, QStringLiteral("Cannot read %1: %2").arg(shown(file), source.errorString())};
    // Fixed for the whole call: it bounds the copy, is passed to progress, goes into the row and
    // is what check() later compares the stored file with.
    const qint64 total = source.size();
    ContentDigest hash;
    // Each chunk is hashed and written while it is still in the processor's
    // cache. Hashing on a second thread was slower: the two threads fought
    // over memory and the kernel's own writing-back for the second core.
    QByteArray buffer(copyChunk, Qt::Uninitialized);
    // done counts the bytes copied, told the value of done at the last progress call.
    qint64 done = 0;
    qint64 told = 0;
    // No further than the size it had at the start: a file that keeps
    // growing (a recording under way) would otherwise be copied forever.
    while (done < total) {
        const qint64 read = source.read(buffer.data(), std::min(copyChunk, total - done));
        // Both an early end and a read error stop the loop here; the tests after it tell them
        // apart.
        if (read <= 0)
            break;
        // Wraps the buffer without copying it, so the chunk must be hashed and written before the
        // next read overwrites the bytes.
        const QByteArray chunk = QByteArray::fromRawData(buffer.constData(), read);
        hash.add(chunk);
        if (!copy.append(chunk, &problem))
            return failed(QStringLiteral("Cannot add the video"), problem);
        done += read;
        // Skips the callback until a full step has passed, but not at the end. With full reads, a
        // 10 MiB file reports at 4, 8 and 10 MiB; an empty file never enters the loop and reports
        // nothing.
        if (done - told < progressStep && done < total)
            continue;
        told = done;
        // progress may be empty. When it returns false the copy stops, before any lock was taken
        // or row written.
        if (progress && !progress(done, total))
            return {Result::Cancelled, QStringLiteral("Cancelled.")};
    }
    if (source.error() != QFileDevice::NoError)
        return {Result::Refused, QStringLiteral("Cannot read %1: %2").arg(shown(file), source.errorString())};
    // Catches a source that ended early, one whose size differs now, and one that still yields a
    // byte past the old end.
    if (done != total || source.size() != total || !source.read(1).isEmpty())
        return {Result::Refused,
                QStringLiteral("%1 changed while it was copied; send it again once it is complete.").arg(shown(file))};

    // "Clip.MP4" becomes media/<digest>.mp4, with the extension in lower case. Without an
    // extension the first form ends in a bare dot, which isMediaName() rejects, and the digest
    // alone is used.
    const QString digest = hash.hex();
    const QString suffix = QFileInfo(file).suffix().toLower();
    QString relative = QStringLiteral("media/%1.%2").arg(digest, suffix);
    if (!isMediaName(relative)) // no extension, or one the catalog does not keep
        relative = QStringLiteral("media/%1").arg(digest);
    QString thumbnail;

    const QString what = QStringLiteral("Cannot add the video");
    // Held from before the file gets its final name until the row has committed or the file was
    // offered for deletion; in between, another process would see a file that no row names.
    const MediaLock lock(m_folder);
    if (!lock.locked())
        return failed(what, lock.why());
    const auto record = [&]() -> Result {
        Transaction transaction(database());
        if (!transaction.isOpen())
            return failed(what, transaction.error());
        // The playlist may have gone while the file was copied.
        if (const Result found = findPlaylist(playlistId); !found.ok())
            return found;
        QSqlQuery query(database());
        // The same content is kept once, under the name it was first stored with.
        query.prepare(QStringLiteral("SELECT id, file FROM videos WHERE sha256 = ?"));
        query.addBindValue(digest);
        if (!query.exec())
            return failed(what, query.lastError().text());
        // 0 means that this content is not stored yet; SQLite gives out row ids from 1.
        qint64 videoId = 0;
        // Content first added as a.mp4 and now sent as b.mov keeps the .mp4 name, so relative is
        // replaced and no second video row is made. Only a new entry refers to it.
        if (query.next()) {
            videoId = query.value(0).toLongLong();
            relative = query.value(1).toString();
            // The name comes from a row here and not from the digest, so it is checked before a
            // file is put there.
            if (!isMediaName(relative))
                return failed(what, outsideProblem(relative));
        }
        QString problem;
        // Comes before the inserts, so that a committed row does not name a file that was never
        // put in place.
        if (!copy.commitAs(mediaPath(relative), &problem))
            return failed(what, problem);
        if (videoId == 0) {
            // Only new content gets a thumbnail, since a known video keeps its own. Without a
            // frame from the probe the column stays NULL.
            if (!facts.frame.isNull()) {
                if (Result stored = storeThumbnail(facts.frame, &thumbnail); !stored.ok())
                    return stored;
            }
            query.prepare(QStringLiteral("INSERT INTO videos (sha256, file, size, duration_ms, thumbnail)"
                                         " VALUES (?, ?, ?, ?, ?)"));
            query.addBindValue(digest);
            query.addBindValue(relative);
            query.addBindValue(total);
            query.addBindValue(facts.durationMs);
            query.addBindValue(thumbnail.isEmpty() ? QVariant() : QVariant(thumbnail));
            if (!query.exec())
                return failed(what, query.lastError().text());
            videoId = query.lastInsertId().toLongLong();
        }
        const qint64 now = nowMs();
        // At the playlist's end.
        query.prepare(QStringLiteral("INSERT INTO entries (playlist_id, video_id, title, added_ms, position)"
                                     " VALUES (?, ?, ?, ?, (SELECT COALESCE(MAX(position), 0) + ? FROM entries"
                                     " WHERE playlist_id = ?))"));
        // Bound again as the sixth value, for the subquery. An empty playlist has no MAX, so
        // COALESCE makes its first position one gap; later entries go one gap past the highest.
        query.addBindValue(playlistId);
        query.addBindValue(videoId);
        // Drops only the last extension: "trip.part1.mp4" is titled "trip.part1". The title
        // belongs to the entry, so one stored video can have different titles in different
        // playlists.
        query.addBindValue(QFileInfo(file).completeBaseName());
        query.addBindValue(now);
        query.addBindValue(CatalogSchema::positionGap);
        query.addBindValue(playlistId);
        if (!query.exec())
            return failed(what, query.lastError().text());
        const qint64 entryId = query.lastInsertId().toLongLong();
        query.prepare(QStringLiteral("UPDATE playlists SET changed_ms = ? WHERE id = ?"));
        query.addBindValue(now);
        query.addBindValue(playlistId);
        if (!query.exec())
            return failed(what, query.lastError().text());
        if (!transaction.commit())
            return failed(what, transaction.error());
        return {Result::Ok, {}, entryId};
    };
    // The transaction is over by now but the media lock is still held. On failure both names are
    // offered for deletion; a file that an earlier row names stays, and an empty thumbnail name is
    // ignored.
    const Result recorded = record();
    // Rolled back: what this call put in media/ is nobody's.
    if (!recorded.ok())
        deleteUnusedFiles({relative, thumbnail});
    return recorded;
}

namespace {

// The files in media/ that this catalog names as it stores them, relative
// to folder. Nothing else there is ever listed, let alone deleted.
QStringList mediaFiles(const QString &folder)
{
    QStringList files;
    const QDir base(folder);
    for (const QString &sub : {QStringLiteral("media"), QStringLiteral("media/thumbnails")}) {
        // Not recursive, so media/tmp is not searched. Hidden files are listed too, but a name
        // like .lock does not pass isMediaName().
        for (const QString &name : QDir(base.filePath(sub)).entryList(QDir::Files | QDir::Hidden)) {
            const QString relative = sub + u'/' + name;
            if (isMediaName(relative))
                files.append(relative);
        }
    }
    return files;
}

} // namespace

// Runs at the end of open(), and failing to tidy up does not make open() fail. With partFilesOnly,
// for a new catalog, only abandoned copies go and the stored files stay.
void LocalCatalogStore::removeLeftovers(bool partFilesOnly)
{
    const MediaLock lock(m_folder);
    if (!lock.locked())
        return; // another process is busy with media/; it will tidy up itself
    DurableFile::removeAbandoned(QDir(m_folder).filePath(QStringLiteral("media/tmp")));
    if (partFilesOnly)
        return;
    // When the query fails nothing may be deleted: with an empty set every stored file would look
    // like a leftover.
    QSet<QString> referenced;
    if (!namedFiles(&referenced))
        return;
    for (const QString &file : mediaFiles(m_folder)) {
        if (!referenced.contains(file))
            QFile::remove(mediaPath(file));
    }
}

// Has to cover each column that names a file, as do the query in deleteUnusedFiles() and the ones
// in check(). A new such column left out here would have its files deleted at the next open().
bool LocalCatalogStore::namedFiles(QSet<QString> *files)
{
    QSqlQuery query(database());
    if (!query.exec(
                QStringLiteral("SELECT file FROM videos UNION SELECT thumbnail FROM videos WHERE thumbnail IS NOT NULL"
                               " UNION SELECT thumbnail FROM playlists WHERE thumbnail IS NOT NULL")))
        return false;
    while (query.next())
        files->insert(query.value(0).toString());
    return true;
}

QStringList LocalCatalogStore::namesOutside()
{
    QSet<QString> named;
    namedFiles(&named);
    QStringList outside;
    for (const QString &file : std::as_const(named)) {
        if (!isMediaName(file))
            outside.append(file);
    }
    // A QSet has no fixed order; sorting makes the list come out the same each time.
    outside.sort();
    return outside;
}

// Only looks and repairs nothing. The findings go to problems one by one; the result is Failed
// with their number, or Ok when there are none. A query that cannot run is itself a finding, and
// the checks after it still go on.
LocalCatalogStore::Result LocalCatalogStore::check(QStringList *problems)
{
    problems->clear();
    // One state of the catalog, with no file being put in place or removed
    // meanwhile, so that a change under way is not taken for a fault.
    const MediaLock lock(m_folder);
    if (!lock.locked())
        return failed(QStringLiteral("Cannot check"), lock.why());
    // Taken after the media lock, so the snapshot includes what the lock's previous holder
    // committed and agrees with the files on disk.
    const Transaction snapshot(database(), Transaction::Read);
    if (!snapshot.isOpen())
        return failed(QStringLiteral("Cannot check"), snapshot.error());
    QSqlQuery query(database());
    if (!query.exec(QStringLiteral("PRAGMA integrity_check")))
        problems->append(query.lastError().text());
    // After a failed exec() next() returns false, so this loop and the ones below are simply
    // skipped.
    while (query.next()) {
        if (const QString verdict = query.value(0).toString(); verdict != u"ok")
            problems->append(QStringLiteral("integrity: %1").arg(verdict));
    }
    if (!query.exec(QStringLiteral("PRAGMA foreign_key_check")))
        problems->append(query.lastError().text());
    while (query.next())
        problems->append(QStringLiteral("entry %1 refers to a missing row").arg(query.value(1).toLongLong()));

    QSet<QString> referenced;
    // A name the catalog would not make is reported, and its file not looked at.
    const auto isOurs = [&referenced, problems](const QString &file) {
        // Recorded before the name is judged, so the set holds what the rows name, well formed or
        // not.
        referenced.insert(file);
        if (!isMediaName(file))
            problems->append(outsideProblem(file));
        return isMediaName(file);
    };
    if (!query.exec(QStringLiteral("SELECT file, size, thumbnail FROM videos")))
        problems->append(query.lastError().text());
    while (query.next()) {
        const QString file = query.value(0).toString();
        if (isOurs(file)) {
            // Compares presence and size only; the content is not hashed again, which would mean
            // reading each video in full.
            const QFileInfo info(mediaPath(file));
            if (!info.isFile())
                problems->append(QStringLiteral("video file missing: %1").arg(file));
            else if (info.size() != query.value(1).toLongLong())
                problems->append(QStringLiteral("video file has the wrong size: %1").arg(file));
        }
        // A NULL thumbnail reads as empty and is no problem, as a video may have no picture.
        if (const QString thumbnail = query.value(2).toString(); !thumbnail.isEmpty() && isOurs(thumbnail)) {
            if (!QFileInfo(mediaPath(thumbnail)).isFile())
                problems->append(QStringLiteral("thumbnail missing: %1").arg(thumbnail));
        }
    }
    if (!query.exec(QStringLiteral("SELECT thumbnail FROM playlists WHERE thumbnail IS NOT NULL")))
        problems->append(query.lastError().text());
    while (query.next()) {
        const QString thumbnail = query.value(0).toString();
        if (isOurs(thumbnail) && !QFileInfo(mediaPath(thumbnail)).isFile())
            problems->append(QStringLiteral("thumbnail missing: %1").arg(thumbnail));
    }
    // The opposite direction: files on disk that no video or playlist row named above.
    for (const QString &file : mediaFiles(m_folder)) {
        if (!referenced.contains(file))
            problems->append(QStringLiteral("file without an entry: %1").arg(file));
    }
    // Left by a copy whose process died; the next open removes them.
    for (const QString &file : DurableFile::abandoned(QDir(m_folder).filePath(QStringLiteral("media/tmp"))))
        problems->append(QStringLiteral("left by an interrupted copy: media/tmp/%1").arg(file));
    if (problems->isEmpty())
        return {};
    return {Result::Failed,
            QStringLiteral("The catalog %1 has %2 problem(s).").arg(shown(databasePath())).arg(problems->size())};
}
