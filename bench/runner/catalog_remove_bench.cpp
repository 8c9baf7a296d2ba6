/*
 * Times removing entries from a catalog's largest playlist, each time on a throwaway copy of one
 * seeded catalog. run() seeds once, then makes three removals a round: many entries through the
 * store, few through the store, and the many again with the bare deleting statement. Each goes
 * through removeOnce(), which copies the catalog, picks the entries, times the Removal it is given
 * and checks what is left. The times of one round are paired, so the rows compare removals made
 * close together.
 */
#include "catalog_remove_bench.h"

#include "bench_runner.h"
#include "platform/catalog/catalog_sql.h"
#include "platform/catalog/local_catalog_store.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <cstdio>
#include <functional>
#include <optional>

namespace {

// Gives false at the first file that cannot be copied, leaving what was copied so far. Only files
// are walked, so an empty folder has no counterpart in the copy.
bool copyFolder(const QString &from, const QString &to)
{
    if (!QDir().mkpath(to))
        return false;
    QDirIterator it(from, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target = QDir(to).filePath(QDir(from).relativeFilePath(file));
        // QFile::copy() neither makes folders nor overwrites: the parent has to exist first, and a
        // file already at the target ends the copy with false.
        if (!QDir().mkpath(QFileInfo(target).path()) || !QFile::copy(file, target))
            return false;
    }
    return true;
}

// Returning std::nullopt_t lets functions with different optional results all write return
// failed(...).
std::nullopt_t failed(const QString &why)
{
    std::fprintf(stderr, "remove benchmark: %s\n", qPrintable(why));
    return std::nullopt;
}

// The id of the catalog's largest playlist and its entries, in its order.
std::optional<std::pair<qint64, QList<qint64>>> largestPlaylist(LocalCatalogStore &store)
{
    // Starting below zero lets a playlist with no videos be picked too; of equally large ones the
    // first listed stays.
    qint64 most = -1;
    qint64 id = 0;
    const auto listed = store.eachPlaylist(500, [&](const QList<LocalCatalogStore::Playlist> &page) {
        for (const auto &p : page) {
            if (p.videoCount > most) {
                most = p.videoCount;
                id = p.id;
            }
        }
    });
    if (!listed.ok())
        return failed(listed.message);
    QList<qint64> entries;
    const auto read = store.eachVideo(id, 500, [&](const QList<LocalCatalogStore::Entry> &page) {
        for (const auto &entry : page)
            entries.append(entry.id);
    });
    if (!read.ok())
        return failed(read.message);
    return std::pair {id, entries};
}

// One way to remove entries of a playlist; the reason when it failed.
using Removal = std::function<std::optional<QString>(LocalCatalogStore &, qint64 playlist, const QList<qint64> &)>;

// An empty result means success here, the reverse of the optionals that carry a value.
std::optional<QString> removeThroughTheStore(LocalCatalogStore &store, qint64 playlist, const QList<qint64> &entries)
{
    const auto removed = store.removeVideos(playlist, entries);
    return removed.ok() ? std::nullopt : std::optional(removed.message);
}

// The database's own work for the same removal: the store's deleting
// statement alone, in one transaction of a connection of its own set up as
// the store's is, without the checks, the videos no entry names any more,
// the playlist's change time and the media lock.
std::optional<QString> removeWithTheStatementAlone(LocalCatalogStore &store, qint64 playlist,
                                                   const QList<qint64> &entries)
{
    // One fixed name is enough because each call drops the connection before it returns; two calls
    // must not overlap.
    const QString connection = u"bench-statement-alone"_qs;
    std::optional<QString> problem;
    {
        // The block around these ends db and query before removeDatabase() below, which Qt wants
        // called with no object still using the connection.
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_qs, connection);
        db.setDatabaseName(store.databasePath());
        QSqlQuery query(db);
        if (!db.open() || !query.exec(u"PRAGMA foreign_keys = ON"_qs) || !query.exec(u"PRAGMA synchronous = FULL"_qs)
            || !query.exec(u"BEGIN IMMEDIATE"_qs) || !query.prepare(CatalogSql::removeEntries()))
            problem = query.lastError().text() + db.lastError().text();
        if (!problem) {
            query.addBindValue(playlist);
            query.addBindValue(CatalogSql::idSet(entries));
            // Its rows read as the store reads them.
            qsizetype removed = 0;
            const bool ran = query.exec();
            while (ran && query.next())
                ++removed;
            // COMMIT runs only when the statement gave one row for each entry asked; otherwise the
            // transaction stays open and is rolled back as the connection closes.
            if (!ran || removed != entries.size() || !query.exec(u"COMMIT"_qs))
                problem = u"the statement removed %1 of %2: %3"_qs.arg(removed)
                                  .arg(entries.size())
                                  .arg(query.lastError().text());
        }
    }
    QSqlDatabase::removeDatabase(connection);
    return problem;
}

// Removes count entries, spread evenly over the largest playlist, from a
// fresh copy of seeded in folder with remove; gives the milliseconds the
// removal took.
std::optional<double> removeOnce(const QString &seeded, const QString &folder, int count, qsizetype *playlistSize,
                                 const Removal &remove = removeThroughTheStore)
{
    if (!copyFolder(seeded, folder))
        return failed(u"cannot copy the catalog to %1"_qs.arg(folder));
    std::optional<double> ms;
    {
        // The store lives in this block so that it is gone before its folder is deleted.
        LocalCatalogStore store(folder);
        if (const auto opened = store.open(); !opened.ok())
            return failed(opened.message);
        const auto playlist = largestPlaylist(store);
        if (!playlist)
            return std::nullopt;
        const auto &[id, entries] = *playlist;
        *playlistSize = entries.size();
        // With fewer entries than count the spread below would pick some twice: 5 entries and a
        // count of 10 give places 0, 0, 1, 1 and so on.
        if (entries.size() < count)
            return failed(u"the playlist holds %1 entries, fewer than %2"_qs.arg(entries.size()).arg(count));
        QList<qint64> asked;
        // Of 10 000 entries a count of 10 takes places 0, 1 000, up to 9 000, and a count of 1 000
        // takes every tenth, so the work is not confined to one end of the playlist.
        for (int i = 0; i < count; ++i)
            asked.append(entries.at(qsizetype(i) * entries.size() / count));
        // Copying, opening and listing are done by now; the time covers just the call to remove.
        QElapsedTimer timer;
        timer.start();
        const std::optional<QString> problem = remove(store, id, asked);
        ms = double(timer.nsecsElapsed()) / 1e6;
        if (problem)
            return failed(*problem);
        // Checked after the clock has stopped, and through the store whichever way the entries
        // went: 10 000 less 1 000 must leave 9 000, or the time does not count.
        qint64 total = 0;
        QList<LocalCatalogStore::Entry> page;
        if (!store.videos(id, 0, 1, &page, &total).ok() || total != entries.size() - count)
            return failed(u"the playlist holds %1 entries after the removal, not %2"_qs.arg(total).arg(entries.size()
                                                                                                       - count));
    }
    // Reached only on success; after a failure the copy stays in the scratch folder.
    QDir(folder).removeRecursively();
    return ms;
}

} // namespace

CatalogRemoveBench::CatalogRemoveBench(Options options) : m_options(std::move(options)) { }

QList<BenchRow> CatalogRemoveBench::run()
{
    const QString seeded = QDir(m_options.scratch).filePath(u"seeded"_qs);
    if (!m_options.seed.fill(seeded))
        return {};
    QList<PairedRun> runs;
    QList<PairedRun> againstTheStatement;
    qsizetype playlistSize = 0;
    const QDir scratch(m_options.scratch);
    for (int i = 0; i < m_options.runs; ++i) {
        // The round's number in the folder names gives each removal a folder of its own, as
        // copyFolder() needs.
        const auto manyMs = removeOnce(seeded, scratch.filePath(u"many-%1"_qs.arg(i)), m_options.many, &playlistSize);
        const auto fewMs = removeOnce(seeded, scratch.filePath(u"few-%1"_qs.arg(i)), m_options.few, &playlistSize);
        const auto statementMs = removeOnce(seeded, scratch.filePath(u"statement-%1"_qs.arg(i)), m_options.many,
                                            &playlistSize, removeWithTheStatementAlone);
        // One failed removal gives up the whole benchmark, with no rows from the rounds before it.
        if (!manyMs || !fewMs || !statementMs)
            return {};
        // The time for many comes first in both pairs, in the order the rows name them.
        runs.append({*manyMs, *fewMs});
        againstTheStatement.append({*manyMs, *statementMs});
    }
    const QString measure = u"remove %1 / %2 videos at once of a %3-entry playlist"_qs.arg(m_options.many)
                                    .arg(m_options.few)
                                    .arg(playlistSize);
    const QString floorMeasure =
            u"remove %1 videos at once of a %2-entry playlist, the store / its deleting statement alone"_qs
                    .arg(m_options.many)
                    .arg(playlistSize);
    // Shown for what the database's own work grows by: 990 entries more
    // out of five B-trees against one commit's flush, whoever removes them.
    BenchRow bySize = BenchRows::pairedRatio(u"disk"_qs, measure, u"ms"_qs, runs, 0);
    bySize.goalKind = BenchRow::Goal::None;
    // The row with a goal comes first: at 1.5, the store may take 60 ms where the statement alone
    // takes 40.
    return {BenchRows::pairedRatio(u"disk"_qs, floorMeasure, u"ms"_qs, againstTheStatement, 1.5), bySize};
}
