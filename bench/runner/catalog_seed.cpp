#include "catalog_seed.h"

#include "platform/catalog/catalog_schema.h"
#include "platform/catalog/title_search.h"

#include <QDateTime>
#include <QDir>
#include <QProcess>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>

#include <optional>

namespace {

constexpr int toolTimeoutMs = 120000; // a check of a large catalog on a busy machine

// Runs the catalog tool on folder and gives what it printed; none on failure.
std::optional<QByteArray> runTool(const QString &tool, const QString &folder, const QStringList &arguments)
{
    // The tool's media back end needs no display, and nothing may reach the
    // user's own files.
    const QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"QT_QPA_PLATFORM"_qs, u"offscreen"_qs);
    environment.insert(u"HOME"_qs, home.path());
    // By the XDG rules these take precedence over HOME, so the temporary home takes full effect
    // once they are gone.
    for (const char *name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        environment.remove(QString::fromLatin1(name));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(tool, QStringList {u"--catalog"_qs, folder} + arguments);
    if (!process.waitForFinished(toolTimeoutMs) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        qWarning("bench: %s %s failed: %s%s", qUtf8Printable(tool), qUtf8Printable(arguments.join(u' ')),
                 process.readAllStandardError().right(2000).constData(),
                 process.readAllStandardOutput().right(2000).constData());
        // Matters after a timeout, when the tool is still running; a finished process is not
        // affected.
        process.kill();
        return std::nullopt;
    }
    return process.readAllStandardOutput().trimmed();
}

bool failed(const QSqlQuery &query)
{
    qWarning("bench: cannot seed the catalog: %s", qUtf8Printable(query.lastError().text()));
    return false;
}

} // namespace

bool CatalogSeed::fill(const QString &folder) const
{
    // The tool's playlist, with its one video, is never the largest.
    if (playlists < 2 || largestPlaylist < 1 || entries <= largestPlaylist) {
        qWarning("bench: a catalog of %d playlists cannot hold %d entries with %d in one", playlists, entries,
                 largestPlaylist);
        return false;
    }
    const std::optional<QByteArray> created =
            runTool(catalogTool, folder, {u"create"_qs, u"Playlist 1"_qs, u"--thumbnail"_qs, picture});
    if (!created)
        return false;
    const qint64 firstId = created->toLongLong();
    if (firstId <= 0 || !runTool(catalogTool, folder, {u"add"_qs, QString::number(firstId), clip}))
        return false;

    const QString connection = u"seed-"_qs + QUuid::createUuid().toString(QUuid::Id128);
    const auto dropConnection = qScopeGuard([&connection] { QSqlDatabase::removeDatabase(connection); });
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_qs, connection);
        db.setDatabaseName(QDir(folder).filePath(u"catalog.sqlite"_qs));
        QSqlQuery query(db);
        if (!db.open() || !db.transaction())
            return failed(query);
        if (!query.exec(u"SELECT videos.id, playlists.thumbnail, playlists.changed_ms FROM videos, playlists"_qs)
            || !query.next())
            return failed(query);
        const qint64 videoId = query.value(0).toLongLong();
        const QString thumbnail = query.value(1).toString();
        const qint64 toolChangedMs = query.value(2).toLongLong();
        const qint64 addedMs = QDateTime::currentMSecsSinceEpoch();

        // Later changes list first: the largest playlist is made last. The
        // playlists are a millisecond apart, the largest at the time the
        // tool made its own and the tool's one first of all, so none is
        // changed in the future: a change made later (the move benchmark's)
        // lists its playlist first, as it would in use.
        const qint64 firstChangedMs = toolChangedMs - playlists;
        query.prepare(u"UPDATE playlists SET created_ms = ?, changed_ms = ? WHERE id = ?"_qs);
        query.addBindValue(firstChangedMs);
        query.addBindValue(firstChangedMs);
        query.addBindValue(firstId);
        if (!query.exec())
            return failed(query);
        QList<qint64> ids {firstId};
        query.prepare(u"INSERT INTO playlists (title, thumbnail, created_ms, changed_ms) VALUES (?, ?, ?, ?)"_qs);
        for (int i = 2; i <= playlists; ++i) {
            query.addBindValue(u"Playlist %1"_qs.arg(i));
            query.addBindValue(thumbnail);
            query.addBindValue(firstChangedMs + i);
            query.addBindValue(firstChangedMs + i);
            if (!query.exec())
                return failed(query);
            ids.append(query.lastInsertId().toLongLong());
        }
        // Their titles go into the index of titles, as the catalog puts them.
        query.prepare(u"INSERT INTO playlist_search (rowid, folded) VALUES (?, ?)"_qs);
        for (qsizetype i = 1; i < ids.size(); ++i) {
            query.addBindValue(ids.at(i));
            query.addBindValue(TitleSearch::folded(u"Playlist %1"_qs.arg(i + 1)));
            if (!query.exec())
                return failed(query);
        }
        const qint64 largestId = ids.takeLast();

        query.prepare(
                u"INSERT INTO entries (playlist_id, video_id, title, added_ms, position) VALUES (?, ?, ?, ?, ?)"_qs);
        // The tool's video is the first entry; the largest playlist's come
        // next, the rest go round the other playlists. Positions rise with
        // i, a gap apart, as adding them one by one would lay them out.
        for (int i = 2; i <= entries; ++i) {
            const int other = i - 2 - largestPlaylist;
            query.addBindValue(other < 0 ? largestId : ids.at(other % ids.size()));
            query.addBindValue(videoId);
            query.addBindValue(u"Video %1"_qs.arg(i));
            query.addBindValue(addedMs + i);
            query.addBindValue(CatalogSchema::positionGap * i);
            if (!query.exec())
                return failed(query);
        }
        if (!db.commit())
            return failed(query);
        db.close();
    }
    return runTool(catalogTool, folder, {u"check"_qs}).has_value();
}

QString CatalogSeed::videoThumbnail(const QString &folder)
{
    const QString connection = u"seed-"_qs + QUuid::createUuid().toString(QUuid::Id128);
    const auto dropConnection = qScopeGuard([&connection] { QSqlDatabase::removeDatabase(connection); });
    QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_qs, connection);
    db.setDatabaseName(QDir(folder).filePath(u"catalog.sqlite"_qs));
    db.setConnectOptions(u"QSQLITE_OPEN_READONLY"_qs); // a folder without a catalog stays without one
    QSqlQuery query(db);
    if (!db.open() || !query.exec(u"SELECT thumbnail FROM videos WHERE thumbnail IS NOT NULL"_qs) || !query.next()) {
        qWarning("bench: cannot read the videos' thumbnail in %s: %s", qUtf8Printable(folder),
                 qUtf8Printable((db.isOpen() ? query.lastError() : db.lastError()).text()));
        return {};
    }
    // Stored relative to the catalog's folder.
    return QDir(folder).absoluteFilePath(query.value(0).toString());
}
