#include "platform/catalog/catalog_schema.h"

#include "platform/catalog/title_search.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

namespace {

// A playlist's own order: each entry gets a position, sparse so that a
// move changes the moved entry's row alone (see LocalCatalogStore::moveVideo).
// Existing entries keep the order the grid showed them in, the order they
// were added (their ids), a position gap apart.
QStringList entryPositionsStep()
{
    return {
            QStringLiteral("ALTER TABLE entries ADD COLUMN position INTEGER NOT NULL DEFAULT 0"),
            QStringLiteral("UPDATE entries SET position = numbered.n * %1"
                           " FROM (SELECT id, ROW_NUMBER() OVER (PARTITION BY playlist_id ORDER BY id) AS n"
                           " FROM entries) AS numbered WHERE numbered.id = entries.id")
                    .arg(CatalogSchema::positionGap),
            QStringLiteral("CREATE INDEX entries_by_position ON entries (playlist_id, position, id)"),
    };
}

// Each step takes the catalog from version i to i + 1. Steps are never
// edited once shipped: a change of layout is a new step.
const QList<QStringList> &steps()
{
    static const QList<QStringList> all {
            {
                    QStringLiteral("CREATE TABLE playlists ("
                                   " id INTEGER PRIMARY KEY,"
                                   " title TEXT NOT NULL,"
                                   " thumbnail TEXT,"
                                   " created_ms INTEGER NOT NULL,"
                                   " changed_ms INTEGER NOT NULL)"),
                    QStringLiteral("CREATE INDEX playlists_by_change ON playlists (changed_ms DESC, id DESC)"),
                    // One row per stored media file; entries share it when
                    // the same content is sent twice.
                    QStringLiteral("CREATE TABLE videos ("
                                   " id INTEGER PRIMARY KEY,"
                                   " sha256 TEXT NOT NULL UNIQUE,"
                                   " file TEXT NOT NULL,"
                                   " size INTEGER NOT NULL,"
                                   " duration_ms INTEGER NOT NULL,"
                                   " thumbnail TEXT)"),
                    QStringLiteral("CREATE TABLE entries ("
                                   " id INTEGER PRIMARY KEY,"
                                   " playlist_id INTEGER NOT NULL REFERENCES playlists (id) ON DELETE CASCADE,"
                                   " video_id INTEGER NOT NULL REFERENCES videos (id),"
                                   " title TEXT NOT NULL,"
                                   " added_ms INTEGER NOT NULL)"),
                    QStringLiteral("CREATE INDEX entries_by_playlist ON entries (playlist_id, id)"),
                    QStringLiteral("CREATE INDEX entries_by_video ON entries (video_id)"),
                    QStringLiteral("CREATE INDEX entries_by_addition ON entries (added_ms DESC, id DESC)"),
            },
            // Ids are never given twice (AUTOINCREMENT), so that an id a
            // script or an add still holds cannot come to mean another row.
            // The rows keep their ids; copying them sets each table's
            // sequence to its largest id. Dropping a table drops its indexes.
            {
                    QStringLiteral("CREATE TABLE playlists_v2 ("
                                   " id INTEGER PRIMARY KEY AUTOINCREMENT,"
                                   " title TEXT NOT NULL,"
                                   " thumbnail TEXT,"
                                   " created_ms INTEGER NOT NULL,"
                                   " changed_ms INTEGER NOT NULL)"),
                    QStringLiteral("INSERT INTO playlists_v2 (id, title, thumbnail, created_ms, changed_ms)"
                                   " SELECT id, title, thumbnail, created_ms, changed_ms FROM playlists"),
                    QStringLiteral("CREATE TABLE videos_v2 ("
                                   " id INTEGER PRIMARY KEY AUTOINCREMENT,"
                                   " sha256 TEXT NOT NULL UNIQUE,"
                                   " file TEXT NOT NULL,"
                                   " size INTEGER NOT NULL,"
                                   " duration_ms INTEGER NOT NULL,"
                                   " thumbnail TEXT)"),
                    QStringLiteral("INSERT INTO videos_v2 (id, sha256, file, size, duration_ms, thumbnail)"
                                   " SELECT id, sha256, file, size, duration_ms, thumbnail FROM videos"),
                    QStringLiteral("CREATE TABLE entries_v2 ("
                                   " id INTEGER PRIMARY KEY AUTOINCREMENT,"
                                   " playlist_id INTEGER NOT NULL REFERENCES playlists (id) ON DELETE CASCADE,"
                                   " video_id INTEGER NOT NULL REFERENCES videos (id),"
                                   " title TEXT NOT NULL,"
                                   " added_ms INTEGER NOT NULL)"),
                    QStringLiteral("INSERT INTO entries_v2 (id, playlist_id, video_id, title, added_ms)"
                                   " SELECT id, playlist_id, video_id, title, added_ms FROM entries"),
                    QStringLiteral("DROP TABLE entries"),
                    QStringLiteral("DROP TABLE videos"),
                    QStringLiteral("DROP TABLE playlists"),
                    QStringLiteral("ALTER TABLE playlists_v2 RENAME TO playlists"),
                    QStringLiteral("ALTER TABLE videos_v2 RENAME TO videos"),
                    QStringLiteral("ALTER TABLE entries_v2 RENAME TO entries"),
                    QStringLiteral("CREATE INDEX playlists_by_change ON playlists (changed_ms DESC, id DESC)"),
                    QStringLiteral("CREATE INDEX entries_by_playlist ON entries (playlist_id, id)"),
                    QStringLiteral("CREATE INDEX entries_by_video ON entries (video_id)"),
                    QStringLiteral("CREATE INDEX entries_by_addition ON entries (added_ms DESC, id DESC)"),
            },
            // Titles found by any part of them, whatever their case and
            // accents: each playlist's title folded (TitleSearch) under its
            // id, in a trigram index. Filled by fillStep() below; every
            // change of a title changes its row in the same transaction.
            {
                    QStringLiteral("CREATE VIRTUAL TABLE playlist_search USING fts5(folded, tokenize = 'trigram')"),
            },
            entryPositionsStep(),
    };
    return all;
}

// What a step needs beyond SQL: the folding of titles is C++'s, so the
// index of titles is filled here from the rows the catalog already holds.
bool fillStep(int step, QSqlQuery &query, QString *problem)
{
    if (step != 2)
        return true;
    if (!query.exec(QStringLiteral("SELECT id, title FROM playlists"))) {
        *problem = query.lastError().text();
        return false;
    }
    QList<std::pair<qint64, QString>> titles;
    while (query.next())
        titles.append({query.value(0).toLongLong(), query.value(1).toString()});
    query.prepare(QStringLiteral("INSERT INTO playlist_search (rowid, folded) VALUES (?, ?)"));
    for (const auto &[id, title] : std::as_const(titles)) {
        query.addBindValue(id);
        query.addBindValue(TitleSearch::folded(title));
        if (!query.exec()) {
            *problem = query.lastError().text();
            return false;
        }
    }
    return true;
}

// Turns foreign key enforcement off for its lifetime, and back on after
// if it was on.
class ForeignKeysOff {
public:
    explicit ForeignKeysOff(QSqlDatabase &db) : m_db(db)
    {
        QSqlQuery query(m_db);
        m_wasOn = query.exec(QStringLiteral("PRAGMA foreign_keys")) && query.next() && query.value(0).toBool();
        if (m_wasOn)
            query.exec(QStringLiteral("PRAGMA foreign_keys = OFF"));
    }
    ~ForeignKeysOff()
    {
        if (m_wasOn)
            QSqlQuery(m_db).exec(QStringLiteral("PRAGMA foreign_keys = ON"));
    }
    ForeignKeysOff(const ForeignKeysOff &) = delete;
    ForeignKeysOff &operator=(const ForeignKeysOff &) = delete;

private:
    QSqlDatabase &m_db;
    bool m_wasOn = false;
};

} // namespace

namespace CatalogSchema {

int currentVersion()
{
    return int(steps().size());
}

bool migrate(QSqlDatabase &db, QString *problem)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("PRAGMA user_version")) || !query.next()) {
        *problem = query.lastError().text();
        return false;
    }
    const int version = query.value(0).toInt();
    if (version > currentVersion()) {
        *problem = QStringLiteral("it was made by a newer version of the app (schema %1; this one knows up to %2)")
                           .arg(version)
                           .arg(currentVersion());
        return false;
    }
    if (version == currentVersion())
        return true;
    // A step may rebuild a table; with foreign keys on, dropping the old one
    // would cascade into (or be refused for) the rows that refer to it.
    // SQLite only lets them be switched outside a transaction.
    const ForeignKeysOff foreignKeysOff(db);
    // Another process may be migrating the same catalog: take the write
    // lock first, then read the version again under it.
    if (!query.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
        *problem = query.lastError().text();
        return false;
    }
    if (!query.exec(QStringLiteral("PRAGMA user_version")) || !query.next()) {
        *problem = query.lastError().text();
        db.rollback();
        return false;
    }
    const int lockedVersion = query.value(0).toInt();
    if (lockedVersion == currentVersion()) {
        db.rollback();
        return true;
    }
    for (int step = lockedVersion; step < currentVersion(); ++step) {
        for (const QString &statement : steps().at(step)) {
            if (!query.exec(statement)) {
                *problem = query.lastError().text();
                db.rollback();
                return false;
            }
        }
        if (!fillStep(step, query, problem)) {
            db.rollback();
            return false;
        }
    }
    // PRAGMA takes no bound values; the number is ours.
    if (!query.exec(QStringLiteral("PRAGMA user_version = %1").arg(currentVersion()))) {
        *problem = query.lastError().text();
        db.rollback();
        return false;
    }
    if (!db.commit()) {
        *problem = db.lastError().text();
        db.rollback();
        return false;
    }
    return true;
}

} // namespace CatalogSchema
