/*
 * Runs the catalog store against real files and checks what it stores, lists, refuses and cleans
 * up. Every test row starts with a newly opened store in a temporary folder; helpers write source
 * videos and pictures beside the catalog, the test hands them to the store, and the outcome is
 * read back through listings, the files under media/ and the store's own consistency check.
 * Changes from outside come from a second store or a raw SQLite connection on the same database,
 * often made inside a progress or page callback so that they land in the middle of an operation.
 * Tests that swap or damage the database close the shared store first and open another one
 * afterwards.
 */
#include "fake_video_probe.h"
#include "platform/catalog/catalog_schema.h"
#include "platform/catalog/local_catalog.h"
#include "platform/catalog/local_catalog_store.h"
#include "platform/catalog/playlist_title_filter.h"
#include "platform/catalog/title_search.h"
#include "small_disk.h"
#include "test_files.h"

#include <QCryptographicHash>
#include <QDir>
#include <QImage>
#include <QLockFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

// The local catalog's synchronous core, on a real SQLite file in a
// temporary folder.
class TestLocalCatalogStore : public QObject {
    Q_OBJECT

private:
    // Declared before the store, so that the store is destroyed first and has closed its files by
    // the time the folder is deleted.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Often reassigned by tests to act out a restart. The assignment destroys the previous store
    // before open() is called on the new one, so the two are not open side by side.
    std::unique_ptr<LocalCatalogStore> m_store;
    // Stands in for real decoding, so a few arbitrary bytes can pass as a video. Tests count on it
    // reporting 1500 ms and on videos sharing one stored picture, because it hands out the same
    // frame for them.
    FakeVideoProbe m_probe;

    // One level below the temporary folder, which leaves room beside the catalog for picked/,
    // home/ and elsewhere/. Tests use those siblings to tell files inside the catalog from files
    // outside it.
    QString folder() const { return m_dir->filePath(u"catalog"_qs); }

    // Writes a source file to add. The content decides whether two videos are the same one to the
    // store, and the name without its extension becomes the entry's title, so tests choose both on
    // purpose: "a.mp4" holding "first" and "b.mp4" holding "second" are two stored files titled
    // "a" and "b".
    QString video(const QString &name, const QByteArray &content)
    {
        const QString path = m_dir->filePath(u"picked/"_qs + name);
        writeFile(path, content);
        return path;
    }

    // Makes a genuine image file, since the store has to decode the picture to turn it into a
    // thumbnail. The size is the one thing that sets two pictures apart here, as all are plain
    // red; tests that need separate stored files pass different sizes.
    QString picture(const QString &name, QSize size)
    {
        const QString path = m_dir->filePath(u"picked/"_qs + name);
        // QImage::save() does not create missing folders and merely returns false, so the folder
        // has to be there first.
        QDir().mkpath(QFileInfo(path).path());
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::red);
        // The format is taken from the extension in the name, so a name without a known one would
        // save nothing.
        image.save(path);
        return path;
    }

    // Folds a refusal and a failure into -1, which no row id equals, so callers test for > 0. A
    // test that cares which of the two it was, or about the message, calls createPlaylist()
    // itself.
    qint64 create(const QString &title, const QString &thumbnail = {})
    {
        const LocalCatalogStore::Result result = m_store->createPlaylist(title, thumbnail);
        return result.ok() ? result.id : -1;
    }

    // Titles in listing order, the most recently changed playlist first. Reads a single page of
    // 100, so it shows the whole catalog only while a test keeps to that many playlists.
    QStringList titles()
    {
        QList<LocalCatalogStore::Playlist> page;
        qint64 total = 0;
        m_store->playlists(0, 100, &page, &total);
        QStringList out;
        for (const auto &playlist : std::as_const(page))
            out.append(playlist.title);
        return out;
    }

    // Same order and same limit of 100 as titles(). Tests compare the list taken before and after
    // a change, so a playlist that merely moved to the front makes a difference too.
    QList<qint64> playlistIds()
    {
        QList<LocalCatalogStore::Playlist> page;
        qint64 total = 0;
        m_store->playlists(0, 100, &page, &total);
        QList<qint64> ids;
        for (const auto &playlist : std::as_const(page))
            ids.append(playlist.id);
        return ids;
    }

    // Ids in the playlist's own order, which a move can make differ from the order of the ids
    // themselves.
    QList<qint64> entryIds(qint64 playlistId)
    {
        QList<LocalCatalogStore::Entry> page;
        qint64 total = 0;
        m_store->videos(playlistId, 0, 100, &page, &total);
        QList<qint64> ids;
        for (const auto &entry : std::as_const(page))
            ids.append(entry.id);
        return ids;
    }

    // A catalog as the first schema wrote it, by that schema's own
    // statements: playlists 1 "Trip" and 2 "Work", each with one video
    // (entries 1 and 2).
    void writeSchemaOneCatalog()
    {
        // A named connection leaves Qt's default one alone, and the name is what removeDatabase()
        // needs below.
        const QString connection = u"schema 1"_qs;
        {
            // SQLite creates a missing database file but not a missing folder. Making media/tmp
            // creates the catalog folder above it along the way.
            QDir().mkpath(folder() + u"/media/tmp"_qs);
            // The enclosing block ends the lives of db and query before removeDatabase() runs; Qt
            // complains about a connection that is still in use when objects referring to it are
            // left. The other raw connections in this class follow the same pattern.
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_qs, connection);
            db.setDatabaseName(folder() + u"/catalog.sqlite"_qs);
            QVERIFY(db.open());
            QSqlQuery query(db);
            const QStringList statements {
                    u"CREATE TABLE playlists ( id INTEGER PRIMARY KEY, title TEXT NOT NULL, thumbnail TEXT,"
                    " created_ms INTEGER NOT NULL, changed_ms INTEGER NOT NULL)"_qs,
                    u"CREATE INDEX playlists_by_change ON playlists (changed_ms DESC, id DESC)"_qs,
                    u"CREATE TABLE videos ( id INTEGER PRIMARY KEY, sha256 TEXT NOT NULL UNIQUE, file TEXT NOT NULL,"
                    " size INTEGER NOT NULL, duration_ms INTEGER NOT NULL, thumbnail TEXT)"_qs,
                    u"CREATE TABLE entries ( id INTEGER PRIMARY KEY,"
                    " playlist_id INTEGER NOT NULL REFERENCES playlists (id) ON DELETE CASCADE,"
                    " video_id INTEGER NOT NULL REFERENCES videos (id), title TEXT NOT NULL,"
                    " added_ms INTEGER NOT NULL)"_qs,
                    u"CREATE INDEX entries_by_playlist ON entries (playlist_id, id)"_qs,
                    u"CREATE INDEX entries_by_video ON entries (video_id)"_qs,
                    u"CREATE INDEX entries_by_addition ON entries (added_ms DESC, id DESC)"_qs,
                    u"INSERT INTO playlists VALUES (1, 'Trip', NULL, 1000, 1000), (2, 'Work', NULL, 2000, 2000)"_qs,
                    u"INSERT INTO videos VALUES (1, '%1', 'media/%1.mp4', 5, 1500, NULL),"
                    " (2, '%2', 'media/%2.mp4', 5, 1500, NULL)"_qs.arg(QString(64, u'1'), QString(64, u'2')),
                    u"INSERT INTO entries VALUES (1, 1, 1, 'Beach', 1000), (2, 2, 2, 'Desk', 2000)"_qs,
                    u"PRAGMA user_version = 1"_qs,
            };
            // A failed check returns from this helper only, not from the test that called it. That
            // is why callers ask QTest::currentTestFailed() before they build on the catalog.
            for (const QString &statement : statements)
                QVERIFY2(query.exec(statement), qPrintable(query.lastError().text()));
            db.close();
        }
        QSqlDatabase::removeDatabase(connection);
        // The files the two rows name have to exist for the consistency check to pass after
        // migration. "video" is five bytes long, the size given in both rows; the digests in the
        // names are simply 64 equal digits and were not computed from the content.
        for (const QChar digit : {u'1', u'2'})
            QVERIFY(writeFile(folder() + u"/media/"_qs + QString(64, digit) + u".mp4"_qs, "video"));
    }

    // Runs statement on the catalog through a connection of its own.
    bool execElsewhere(const QString &statement)
    {
        const QString connection = u"elsewhere"_qs;
        // Kept outside the block so that the answer outlives the connection, which must be gone
        // before removeDatabase().
        bool done = false;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_qs, connection);
            db.setDatabaseName(folder() + u"/catalog.sqlite"_qs);
            QSqlQuery query(db);
            // The statement is run only if the database opened. The result covers both steps, so
            // callers wrap the call in QVERIFY.
            done = db.open() && query.exec(statement);
            if (!done)
                qWarning("%s", qPrintable(query.lastError().text()));
        }
        QSqlDatabase::removeDatabase(connection);
        return done;
    }

    // Prints the problems found when the check fails. Being a helper, it marks the running test as
    // failed but does not stop it, which is why it mostly comes as a test's last step.
    void expectCheckPasses()
    {
        QStringList problems;
        QVERIFY2(m_store->check(&problems).ok(), qPrintable(problems.join(u'\n')));
    }

    // Only files directly in media/, so neither tmp/ and thumbnails/ nor any folder a test adds
    // there counts. QDir sorts by name, which lets two results be compared as they are.
    QStringList mediaFiles() const
    {
        QStringList files;
        QDir media(folder() + u"/media"_qs);
        for (const QString &file : media.entryList(QDir::Files))
            files.append(file);
        return files;
    }

    // Hidden files are included so that a lock or part file whose name starts with a dot could not
    // go unnoticed.
    QStringList tmpFiles() const { return QDir(folder() + u"/media/tmp"_qs).entryList(QDir::Files | QDir::Hidden); }

    // A lock file as a writer leaves it when it is killed: its process is gone.
    static bool writeStaleLock(const QString &path)
    {
        // Starts a short process only to learn the id of one that has certainly ended. An invented
        // number might belong to a running process, and the lock would then look held.
        QProcess gone;
        gone.start(u"true"_qs, {});
        // The id has to be read while QProcess still reports it, before waiting for the end;
        // afterwards processId() is 0.
        const qint64 pid = gone.waitForStarted() ? gone.processId() : 0;
        if (pid <= 0 || !gone.waitForFinished())
            return false;
        // Declared outside the block because the lock must be released before its bytes are
        // written back.
        QByteArray bytes;
        {
            // A real lock supplies the file's format, so only the process id has to be forged. It
            // is read while held, since QLockFile deletes the file when it is released at the end
            // of the block.
            QLockFile live(path);
            if (!live.tryLock(0))
                return false;
            bytes = fileBytes(path);
        }
        // Swaps the first line, the process id, and keeps the rest from the first line break on.
        // With a dead process 4242, "77\nrest" becomes "4242\nrest".
        return writeFile(path, QByteArray::number(pid) + bytes.mid(bytes.indexOf('\n')));
    }

private slots:
    // Qt Test calls this before every test function and again for each data row, so no row sees
    // what another one stored. The folder is made first because folder() reads m_dir. If opening
    // fails here, the test function itself is not run.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_store = std::make_unique<LocalCatalogStore>(folder());
        const LocalCatalogStore::Result opened = m_store->open();
        QVERIFY2(opened.ok(), qPrintable(opened.message));
    }

    // Runs after failed tests as well. The store closes its files here, before the next init()
    // replaces the temporary folder under them; for a test that has already reset the store this
    // does nothing.
    void cleanup() { m_store.reset(); }

    // A change that cannot even make the media folder's lock, on a full
    // disk, says that the disk is full, not that another program holds it.
    void aFullDiskIsSaidToBeFull()
    {
        // The store opened by init() must let go of the folder before another file system is
        // mounted over it.
        m_store.reset();
        SmallDisk disk;
        // A mount needs an existing folder to sit on.
        QVERIFY(QDir().mkpath(folder()));
        // Mounting takes rights that ordinary users lack, so the test is skipped with the reason
        // instead of failing on such machines.
        if (const QString why = disk.mount(folder(), 4); !why.isEmpty())
            QSKIP(qPrintable(u"mounting a small tmpfs needs root with CAP_SYS_ADMIN (%1)"_qs.arg(why)));
        m_store = std::make_unique<LocalCatalogStore>(folder());
        QVERIFY(m_store->open().ok());
        const qint64 kept = create(u"Kept"_qs);
        // Takes up the remaining room only after one playlist is stored, so the next change is the
        // first to find no space left.
        SmallDisk::fill(m_dir->filePath(u"catalog/filler"_qs));
        const LocalCatalogStore::Result refused = m_store->createPlaylist(u"More"_qs, {});
        QCOMPARE(refused.status, LocalCatalogStore::Result::Failed);
        const QString full = u"The disk is full (folder %1)"_qs.arg(QDir::toNativeSeparators(folder() + u"/media"_qs));
        QVERIFY2(refused.message.contains(full), qPrintable(refused.message));
        QFile::remove(m_dir->filePath(u"catalog/filler"_qs));
        // The refused playlist left no row behind, and the one stored before the disk filled up is
        // still readable.
        QCOMPARE(playlistIds(), QList<qint64> {kept});
        // Done here and not left to cleanup(), which would run only after disk has gone out of
        // scope. The store must not have files open on a mount that is being taken away.
        m_store.reset();
    }

    // Checks the order, the page limits and the summary a playlist row carries about its videos.
    // The total counts every playlist, not just those on the page.
    void playlistsComeNewestChangeFirstAndPageThrough()
    {
        for (int i = 1; i <= 7; ++i)
            QVERIFY(create(u"List %1"_qs.arg(i)) > 0);
        QList<LocalCatalogStore::Playlist> page;
        qint64 total = 0;
        QVERIFY(m_store->playlists(0, 3, &page, &total).ok());
        QCOMPARE(total, 7);
        QCOMPARE(page.size(), 3);
        QCOMPARE(page.at(0).title, u"List 7"_qs);
        // Seven playlists and an offset of 6 leave a single row, although three were asked for:
        // the oldest change, List 1.
        QVERIFY(m_store->playlists(6, 3, &page, &total).ok());
        QCOMPARE(page.size(), 1);
        QCOMPARE(page.at(0).title, u"List 1"_qs);

        // Adding a video is a change: that playlist comes first.
        const qint64 first = page.at(0).id;
        QVERIFY(m_store->addVideo(first, video(u"Intro Take.mp4"_qs, "frames"), m_probe).ok());
        QVERIFY(m_store->addVideo(first, video(u"b.webm"_qs, "other frames"), m_probe).ok());
        QVERIFY(m_store->playlists(0, 1, &page, &total).ok());
        QCOMPARE(page.at(0).title, u"List 1"_qs);
        // Both adds are counted, and they moved the playlist from last place to first.
        QCOMPARE(page.at(0).videoCount, 2);
        // Each title is followed by ". ..." with nothing in between, so "Intro Take" and "b" run
        // together as shown. The extensions are dropped from the titles.
        QCOMPARE(page.at(0).subtitle, u"Intro Take. ...b. ..."_qs);
    }

    // Two kinds of catalog times three ways to hold a stale id make six rows. The text in the
    // stale column selects the branch in the test.
    void idsAreNeverGivenTwice_data()
    {
        QTest::addColumn<bool>("schemaOne");
        QTest::addColumn<QString>("stale");
        for (const bool schemaOne : {false, true}) {
            for (const char *stale : {"playlist", "entry", "add into a removed playlist"})
                QTest::addRow("%s, %s", schemaOne ? "schema 1 catalog" : "new catalog", stale)
                        << schemaOne << QString::fromLatin1(stale);
        }
    }

    // An id is never given twice in a catalog's life, so that one a script,
    // a screen or an add under way still holds never comes to mean another
    // row. A catalog the first schema wrote keeps its ids.
    void idsAreNeverGivenTwice()
    {
        QFETCH(bool, schemaOne);
        QFETCH(QString, stale);
        // The largest id given so far, of playlists and of entries.
        qint64 highestPlaylist = 0;
        // Counted separately from the playlists, since each table gives out its own ids.
        qint64 highestEntry = 0;
        // Answers whether id lies above everything seen and raises the mark as it does so; asking
        // twice about the same id therefore gives true, then false. Starting from 2, an id of 3 is
        // new and the mark becomes 3, while a second 3 is not.
        const auto isNew = [](qint64 *highest, qint64 id) {
            const bool unseen = id > *highest;
            *highest = std::max(*highest, id);
            return unseen;
        };
        if (schemaOne) {
            m_store.reset();
            // Everything init() created has to go, or the older schema's CREATE TABLE statements
            // would meet tables that already exist.
            QVERIFY(QDir(folder()).removeRecursively());
            writeSchemaOneCatalog();
            // The checks inside the helper cannot end this test, so a half-written catalog has to
            // be caught here.
            if (QTest::currentTestFailed())
                return;
            m_store = std::make_unique<LocalCatalogStore>(folder());
            const LocalCatalogStore::Result opened = m_store->open();
            QVERIFY2(opened.ok(), qPrintable(opened.message));
            // Work comes first because its change time is the later one. The extra parentheses
            // keep the comma in the list from splitting the macro's arguments.
            QCOMPARE(playlistIds(), (QList<qint64> {2, 1}));
            QCOMPARE(entryIds(1), QList<qint64> {1});
            QCOMPARE(entryIds(2), QList<qint64> {2});
            expectCheckPasses();
            // The newest rows go before anything is made: their ids are not
            // given again either.
            QVERIFY(m_store->removePlaylist(2).ok());
            // Playlist 2 took entry 2 along, so the largest ids left in the tables are 1. Picking
            // the next id as the largest present plus one would give 2 again; with the marks set
            // to 2, isNew() catches that.
            highestPlaylist = highestEntry = 2;
        }

        const qint64 trip = create(u"Trip"_qs);
        QVERIFY2(isNew(&highestPlaylist, trip), qPrintable(QString::number(trip)));
        if (stale == u"playlist") {
            QVERIFY(m_store->removePlaylist(trip).ok());
            const qint64 work = create(u"Work"_qs);
            QVERIFY2(isNew(&highestPlaylist, work), qPrintable(QString::number(work)));
            // The second removal uses the stale id on purpose. Had Work been given Trip's old id,
            // this call would have deleted Work.
            QCOMPARE(m_store->removePlaylist(trip).status, LocalCatalogStore::Result::Refused);
            QVERIFY(playlistIds().contains(work));
        } else if (stale == u"entry") {
            const auto first = m_store->addVideo(trip, video(u"a.mp4"_qs, "first"), m_probe);
            const auto second = m_store->addVideo(trip, video(u"b.mp4"_qs, "second"), m_probe);
            QVERIFY(first.ok() && second.ok());
            // The checks run from left to right, so the second entry must have a larger id than
            // the first as well.
            QVERIFY(isNew(&highestEntry, first.id) && isNew(&highestEntry, second.id));
            // Removes the newest entry, the one whose id would be free again if ids were derived
            // from the rows that remain.
            QVERIFY(m_store->removeVideo(trip, second.id).ok());
            const auto third = m_store->addVideo(trip, video(u"c.mp4"_qs, "third"), m_probe);
            QVERIFY(third.ok());
            QVERIFY2(isNew(&highestEntry, third.id), qPrintable(QString::number(third.id)));
            // The same removal again names an entry that is gone.
            const auto again = m_store->removeVideo(trip, second.id);
            QCOMPARE(again.status, LocalCatalogStore::Result::Refused);
            QVERIFY2(again.message.contains(u"no longer in the playlist"_qs), qPrintable(again.message));
            // The repeated removal did not touch the third entry, which took the place of the
            // removed one at the end of the list.
            QCOMPARE(entryIds(trip), (QList<qint64> {first.id, third.id}));
        } else {
            // Trip goes while its video is copied, and Work is made at once.
            LocalCatalogStore other(folder());
            // A second store on the same folder plays the other program, since m_store is busy
            // inside addVideo() at that moment.
            QVERIFY(other.open().ok());
            qint64 work = 0;
            // The progress callback runs while the video is being copied, which gives the test a
            // moment between the start of the add and its commit. Returning true lets the copy go
            // on, so the refusal below comes from the missing playlist and not from a
            // cancellation.
            const auto added = m_store->addVideo(trip, video(u"v.mp4"_qs, "video"), m_probe, [&](qint64, qint64) {
                // Once Work exists its id is no longer 0, so later progress calls do nothing.
                if (work == 0 && other.removePlaylist(trip).ok())
                    work = other.createPlaylist(u"Work"_qs, {}).id;
                return true;
            });
            QVERIFY2(isNew(&highestPlaylist, work), qPrintable(QString::number(work)));
            QCOMPARE(added.status, LocalCatalogStore::Result::Refused);
            QVERIFY2(added.message.contains(u"no such playlist"_qs), qPrintable(added.message));
            // Work was created in the very gap in which Trip's id became free, so it is where the
            // video would land if that id had been reused.
            QCOMPARE(entryIds(work), QList<qint64>());
        }
        expectCheckPasses();
    }

    // The three changes shift the rows in different ways: an addition pushes the ones after it
    // back by a place, a removal pulls them forward.
    void listingsAreSnapshots_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("a playlist added") << u"add playlist"_qs;
        QTest::newRow("a playlist removed") << u"remove playlist"_qs;
        QTest::newRow("a video removed") << u"remove video"_qs;
    }

    // A listing shows one state of the catalog: a change another connection
    // commits between its pages shows no row twice and hides none.
    void listingsAreSnapshots()
    {
        QFETCH(QString, change);
        // Five rows read two at a time give three pages, so the change made after the first page
        // has two more pages to disturb.
        for (int i = 1; i <= 5; ++i)
            QVERIFY(create(u"List %1"_qs.arg(i)) > 0);
        // The most recently created playlist. It also receives the videos below, so it stays first
        // and is the one that the removal case deletes after it has been listed.
        const qint64 playlist = playlistIds().constFirst();
        // Contents of one to five bytes, all different, so that five separate videos are stored.
        for (int i = 1; i <= 5; ++i)
            QVERIFY(m_store->addVideo(playlist, video(u"%1.mp4"_qs.arg(i), QByteArray(i, 'v')), m_probe).ok());
        const QList<qint64> playlistsBefore = playlistIds();
        const QList<qint64> entriesBefore = entryIds(playlist);

        LocalCatalogStore other(folder());
        QVERIFY(other.open().ok());
        bool changed = false;
        // Makes the change at the first call only; std::exchange() sets the flag and hands back
        // its old value. The checks inside return from this lambda alone, so a failed change is
        // recorded while the listing goes on.
        const auto changeOnce = [&] {
            if (std::exchange(changed, true))
                return;
            // Paging by offset alone would go wrong here. After the page 5 4, a newcomer makes the
            // list N 5 4 3 2 1, and offset 2 gives 4 a second time. Removing 5 makes it 4 3 2 1,
            // and offset 2 jumps to 2, hiding 3.
            if (change == u"add playlist")
                QVERIFY(other.createPlaylist(u"Newcomer"_qs, {}).ok());
            else if (change == u"remove playlist")
                QVERIFY(other.removePlaylist(playlistsBefore.constFirst()).ok());
            else
                QVERIFY(other.removeVideo(playlist, entriesBefore.constFirst()).ok());
        };
        QList<qint64> listed;
        // Written for any page type, as playlists and entries both have an id. The ids are taken
        // before the change is made, so the change falls between this page and the next. It has to
        // go through while the listing is still under way.
        const auto takeIds = [&](const auto &page) {
            for (const auto &item : page)
                listed.append(item.id);
            changeOnce();
        };
        // Both playlist changes end in that word; the remaining case removes a video and lists
        // entries instead.
        if (change.endsWith(u"playlist")) {
            QVERIFY(m_store->eachPlaylist(2, takeIds).ok());
            QCOMPARE(listed, playlistsBefore);
            QVERIFY(playlistIds() != playlistsBefore); // the change is there for the next listing
        } else {
            QVERIFY(m_store->eachVideo(playlist, 2, takeIds).ok());
            QCOMPARE(listed, entriesBefore);
            QVERIFY(entryIds(playlist) != entriesBefore);
        }
        // Without this the test would also pass if the page callback had never been called.
        QVERIFY(changed);
    }

    // An empty stored column means that the title must be refused, so one table covers accepted
    // and refused titles.
    void titlesAreCheckedAndStoredTrimmed_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored"); // empty: refused
        QTest::newRow("trimmed") << u"  News \n"_qs << u"News"_qs;
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("spaces only") << u" \t "_qs << QString();
        // Each of these emoji takes two UTF-16 units, so the string has a QString size of 240. It
        // is accepted, which shows that the limit counts characters and not units.
        QTest::newRow("120 emoji") << QString(u"😀"_qs).repeated(120) << QString(u"😀"_qs).repeated(120);
        // One character over the limit that the row above just meets.
        QTest::newRow("121 characters") << QString(121, u'x') << QString();
        // Must come back unchanged: quotes and semicolons in a title are data, not part of a
        // statement.
        QTest::newRow("SQL-looking") << u"x'); DROP TABLE playlists;--"_qs << u"x'); DROP TABLE playlists;--"_qs;
    }

    void titlesAreCheckedAndStoredTrimmed()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        const LocalCatalogStore::Result result = m_store->createPlaylist(typed, {});
        // A refusal is expected to be reported as Refused, not Failed, since the title is at fault
        // and not the database. The next check then shows that no row was made for it.
        QCOMPARE(result.status, stored.isEmpty() ? LocalCatalogStore::Result::Refused : LocalCatalogStore::Result::Ok);
        QCOMPARE(titles(), stored.isEmpty() ? QStringList() : QStringList {stored});
    }

    // Covers both ends of picture handling: a large picture is scaled and converted, and one that
    // cannot be decoded stops the playlist from being created.
    void thumbnailIsStoredAsASmallJpeg()
    {
        const qint64 id = create(u"With picture"_qs, picture(u"big.png"_qs, QSize(2000, 1000)));
        QVERIFY(id > 0);
        QList<LocalCatalogStore::Playlist> page;
        qint64 total = 0;
        QVERIFY(m_store->playlists(0, 1, &page, &total).ok());
        const QImage stored(page.at(0).thumbnail);
        // 2000 by 1000 shrinks to 640 by 320: the longer side becomes 640 and the ratio of two to
        // one is kept.
        QCOMPARE(stored.size(), QSize(640, 320));
        QVERIFY(page.at(0).thumbnail.endsWith(u".jpg"_qs));
        // The playlist is not created without its picture; the whole call fails, and the next line
        // confirms that no "Bad picture" row was left.
        QCOMPARE(create(u"Bad picture"_qs, QStringLiteral(QUORVELL_FIXTURES_DIR "/pictures/broken.png")), -1);
        QCOMPARE(titles(), QStringList {u"With picture"_qs});
    }

    // Titles matching a search, in listing order. Trouble is put into the returned list as an
    // extra string, so that a plain comparison with the expected titles fails and shows what went
    // wrong.
    QStringList found(const QString &search)
    {
        QList<LocalCatalogStore::Playlist> page;
        // Starts at a value no listing reports, so a call that forgot to set the total would show
        // up in the comparison below.
        qint64 total = -1;
        if (!m_store->playlists(0, 100, &page, &total, search).ok())
            return {u"(failed)"_qs};
        QStringList out;
        for (const auto &playlist : std::as_const(page))
            out.append(playlist.title);
        // With at most 100 matches the page holds them all, so the total must equal its length. If
        // it does not, the total is appended and the caller's comparison fails.
        if (total != out.size())
            out.append(u"(total %1)"_qs.arg(total));
        return out;
    }

    // The expected lists follow the order of creation backwards. The titles include characters
    // with a meaning in SQL patterns, so that each must prove to be ordinary text.
    void searchFindsTitlesByAnyPartIgnoringCaseAndAccents_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("expected"); // newest change first
        QTest::newRow("blank shows all") << u"  "_qs
                                         << QStringList {u"a*b [x] 50%_"_qs, u"Evening NEWS"_qs,
                                                         u"Matinées du dimanche"_qs, u"Ελληνικά Ψ"_qs};
        QTest::newRow("case") << u"evening news"_qs << QStringList {u"Evening NEWS"_qs};
        QTest::newRow("accent left out") << u"matinee"_qs << QStringList {u"Matinées du dimanche"_qs};
        QTest::newRow("accent typed, other case") << u"MATINÉES"_qs << QStringList {u"Matinées du dimanche"_qs};
        QTest::newRow("part of a word") << u"tinée"_qs << QStringList {u"Matinées du dimanche"_qs};
        // Two letters from the end of a word. Short searches are worth a row of their own, because
        // an index of longer fragments cannot answer them.
        QTest::newRow("short part") << u"ws"_qs << QStringList {u"Evening NEWS"_qs};
        QTest::newRow("words in any order") << u"dimanche mati"_qs << QStringList {u"Matinées du dimanche"_qs};
        // Each word occurs in some title, but no title holds both, so nothing may be found.
        QTest::newRow("every word must match") << u"evening dimanche"_qs << QStringList {};
        QTest::newRow("no match") << u"weather"_qs << QStringList {};
        QTest::newRow("pattern characters are plain text") << u"a*b"_qs << QStringList {u"a*b [x] 50%_"_qs};
        QTest::newRow("brackets and percent") << u"[x] 50%_"_qs << QStringList {u"a*b [x] 50%_"_qs};
        // Taken as a wildcard the star would match all four titles; as text it is in one.
        QTest::newRow("a star alone is no wildcard") << u"*"_qs << QStringList {u"a*b [x] 50%_"_qs};
        QTest::newRow("other scripts") << u"ελληνικα ψ"_qs << QStringList {u"Ελληνικά Ψ"_qs};
    }

    void searchFindsTitlesByAnyPartIgnoringCaseAndAccents()
    {
        QFETCH(QString, search);
        QFETCH(QStringList, expected);
        // Created in the reverse of the order in which the rows expect them, because the newest
        // change is listed first. Titles made within the same millisecond still come out right, as
        // the larger id wins a tie.
        for (const QString &title :
             {u"Ελληνικά Ψ"_qs, u"Matinées du dimanche"_qs, u"Evening NEWS"_qs, u"a*b [x] 50%_"_qs})
            QVERIFY(create(title) > 0);
        QCOMPARE(found(search), expected);
    }

    // More playlists than the filter reads by id: words that many titles
    // hold are tested row by row in the order shown, rarer ones go through
    // the index first. Either way every match comes, in order, page by page,
    // and a first page says whether more follow. Changes fall two to a
    // millisecond, out of the ids' order, so the id breaks ties.
    void searchesOfManyPlaylistsGiveEveryMatchInOrder_data()
    {
        // The searches differ in how many titles hold their words. In the catalog built below
        // every title has "Show", every seventh "news" and every eleventh "Café", so the two rare
        // words meet in every 77th.
        QTest::addColumn<QString>("search");
        QTest::newRow("a word every title holds") << u"show"_qs;
        QTest::newRow("a word a few hold") << u"news"_qs;
        QTest::newRow("a common word and a rare one") << u"show news"_qs;
        QTest::newRow("two rare words") << u"CAFÉ news"_qs;
        QTest::newRow("a short common word") << u"sh"_qs;
        QTest::newRow("a short rare word") << u"12"_qs;
        QTest::newRow("a common word and a short one") << u"show 7"_qs;
        QTest::newRow("a common word with one no title holds") << u"show zebra"_qs;
    }

    void searchesOfManyPlaylistsGiveEveryMatchInOrder()
    {
        QFETCH(QString, search);
        // Derived from the filter's own limit, so a word in every title exceeds it even if that
        // limit is changed later.
        constexpr int count = PlaylistTitleFilter::fewMatches + 200;
        struct Row {
            qint64 id;
            qint64 changedMs;
            QString title;
        };
        QList<Row> rows;
        {
            // Rows are written directly because createPlaylist() would stamp the current time,
            // while this test needs chosen change times.
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_qs, u"many"_qs);
            db.setDatabaseName(m_store->databasePath());
            // One transaction for all rows; committing each of them separately would mean a disk
            // write per row.
            QVERIFY(db.open() && db.transaction());
            QSqlQuery insert(db);
            for (int i = 1; i <= count; ++i) {
                // The number is filled in first and the two optional words after it. Row 7 becomes
                // "Show 7 news", row 11 "Show 11 Café" and row 77 "Show 77 news Café".
                const QString title = u"Show %1%2%3"_qs.arg(i).arg(i % 7 == 0 ? u" news"_qs : QString(),
                                                                   i % 11 == 0 ? u" Café"_qs : QString());
                // Rows i and i + count / 2 get the same time, because 37 times count / 2 leaves no
                // remainder. Rows 1 and 1 + count / 2, for example, both get 37. Multiplying by 37
                // scatters the times, so neither insertion order nor id order is the right answer.
                const qint64 changedMs = (i * 37) % (count / 2);
                insert.prepare(u"INSERT INTO playlists (title, created_ms, changed_ms) VALUES (?, 0, ?)"_qs);
                insert.addBindValue(title);
                insert.addBindValue(changedMs);
                QVERIFY2(insert.exec(), qPrintable(insert.lastError().text()));
                const qint64 id = insert.lastInsertId().toLongLong();
                // The search text sits in a table of its own, tied to the playlist by its rowid.
                // Since the store is bypassed here, the test has to write that row too, folded in
                // the same way, or the search would not know the title.
                insert.prepare(u"INSERT INTO playlist_search (rowid, folded) VALUES (?, ?)"_qs);
                insert.addBindValue(id);
                insert.addBindValue(TitleSearch::folded(title));
                QVERIFY2(insert.exec(), qPrintable(insert.lastError().text()));
                rows.append({id, changedMs, title});
            }
            QVERIFY(db.commit());
        }
        QSqlDatabase::removeDatabase(u"many"_qs);

        // The listing order rebuilt in memory: later change first, and the larger id first among
        // equal times. Comparing the pairs with > gives both at once.
        std::sort(rows.begin(), rows.end(),
                  [](const Row &a, const Row &b) { return std::tie(a.changedMs, a.id) > std::tie(b.changedMs, b.id); });
        // Worked out the plain way, by looking for each word in each folded title. It uses neither
        // the index nor the store, so it can serve as the reference for whichever route the filter
        // takes.
        QList<qint64> expected;
        for (const Row &row : std::as_const(rows)) {
            const QString folded = TitleSearch::folded(row.title);
            const QStringList words = TitleSearch::words(search);
            if (std::all_of(words.begin(), words.end(), [&](const QString &w) { return folded.contains(w); }))
                expected.append(row.id);
        }

        // At least 200 titles hold "Show", so the common searches run over four pages or more and
        // a mistake at a page border would show.
        constexpr int pageSize = 50;
        QList<qint64> listed;
        QVERIFY(m_store->eachPlaylist(
                               pageSize,
                               [&](const QList<LocalCatalogStore::Playlist> &page) {
                                   for (const LocalCatalogStore::Playlist &playlist : page)
                                       listed.append(playlist.id);
                               },
                               search)
                        .ok());
        QCOMPARE(listed, expected);

        QList<LocalCatalogStore::Playlist> first;
        qint64 total = -1;
        QVERIFY(m_store->playlists(0, pageSize, &first, &total, search).ok());
        // A search with fewer than 50 matches gives them all on the first page, and one without
        // matches gives an empty page.
        QCOMPARE(first.size(), std::min<qsizetype>(pageSize, expected.size()));
        // When more matches follow, the total only has to say so by being larger than the page; it
        // need not be exact. With 50 matches or fewer it must be the true number, for instance 0
        // for the word no title holds.
        if (expected.size() > pageSize)
            QVERIFY2(total > pageSize, qPrintable(u"total %1"_qs.arg(total)));
        else
            QCOMPARE(total, expected.size());
    }

    // Titles changed or removed, here or through another connection (as
    // another process would), are found by their new words only.
    void searchFollowsEveryChangeOfATitle()
    {
        const qint64 news = create(u"Evening news"_qs);
        const qint64 sport = create(u"Sport"_qs);
        // Changes go through this store and searches through the other, so the search must rely on
        // what is in the database and not on anything m_store remembers.
        LocalCatalogStore other(folder());
        QVERIFY(other.open().ok());
        // An empty optional means "leave it as it is", here the picture.
        QVERIFY(other.updatePlaylist(news, u"Morning café"_qs, std::nullopt).ok());
        QCOMPARE(found(u"evening"_qs), QStringList {});
        QCOMPARE(found(u"cafe"_qs), QStringList {u"Morning café"_qs});
        QVERIFY(other.removePlaylist(news).ok());
        QCOMPARE(found(u"morning"_qs), QStringList {});
        // Only the picture changes, and the title must stay searchable afterwards.
        QVERIFY(m_store->updatePlaylist(sport, std::nullopt, picture(u"p.png"_qs, QSize(10, 10))).ok());
        QCOMPARE(found(u"spo"_qs), QStringList {u"Sport"_qs});
    }

    // The first schema has no search table, so these titles can only be found if the migration
    // fills one from the existing rows. "TRI" tests the folding of case and "or" a short part from
    // the middle of "Work".
    void anOlderCatalogIsSearchableOnceMigrated()
    {
        m_store.reset();
        QVERIFY(QDir(folder()).removeRecursively());
        writeSchemaOneCatalog();
        m_store = std::make_unique<LocalCatalogStore>(folder());
        QVERIFY(m_store->open().ok());
        QCOMPARE(found(u"TRI"_qs), QStringList {u"Trip"_qs});
        QCOMPARE(found(u"or"_qs), QStringList {u"Work"_qs});
    }

    // A title, a picture or both change in one go; the old picture's file
    // goes once nothing names it, and a refusal changes nothing.
    void updateChangesTitleAndPicture()
    {
        const QString red = picture(u"red.png"_qs, QSize(20, 20));
        const qint64 a = create(u"A"_qs, red);
        const qint64 b = create(u"B"_qs, red); // the same picture, stored once
        // The path of a playlist's picture as the listing gives it. An id that is not listed gives
        // "(none)", which differs from the empty path of a playlist without a picture.
        const auto thumbnailOf = [this](qint64 id) {
            QList<LocalCatalogStore::Playlist> page;
            qint64 total = 0;
            m_store->playlists(0, 100, &page, &total);
            for (const auto &p : std::as_const(page)) {
                if (p.id == id)
                    return p.thumbnail;
            }
            return u"(none)"_qs;
        };
        const QString shared = thumbnailOf(a);
        QVERIFY(QFile::exists(shared));

        // Another colour and another size than the red picture, so it is stored as a different
        // file.
        QImage blue(30, 30, QImage::Format_RGB32);
        blue.fill(Qt::blue);
        const QString bluePath = m_dir->filePath(u"picked/blue.png"_qs);
        QVERIFY(blue.save(bluePath));
        // Both values change in one call, and the title is trimmed just as it is when a playlist
        // is created.
        QVERIFY(m_store->updatePlaylist(a, u"  A renamed "_qs, bluePath).ok());
        QCOMPARE(titles(), (QStringList {u"A renamed"_qs, u"B"_qs}));
        QVERIFY(thumbnailOf(a) != shared);
        QVERIFY(QFile::exists(shared)); // B still shows it
        // B now takes the same blue picture, so the two playlists share a file again and the red
        // one loses its last user.
        QVERIFY(m_store->updatePlaylist(b, std::nullopt, bluePath).ok());
        QCOMPARE(thumbnailOf(b), thumbnailOf(a));
        QVERIFY(!QFile::exists(shared)); // nobody's now

        const auto refused = LocalCatalogStore::Result::Refused;
        QCOMPARE(m_store->updatePlaylist(a, u"   "_qs, std::nullopt).status, refused);
        QCOMPARE(m_store->updatePlaylist(a, QString(121, u'x'), std::nullopt).status, refused);
        QCOMPARE(m_store->updatePlaylist(a, u"C"_qs, QStringLiteral(QUORVELL_FIXTURES_DIR "/pictures/broken.png"))
                         .status,
                 refused);
        // The playlist does not exist, yet the picture is a valid one, so a copy made before the
        // playlist is looked up would have to be removed again. The check at the end would report
        // it.
        QCOMPARE(m_store->updatePlaylist(9999, u"C"_qs, red).status, refused);
        // B was changed last, so it comes first. None of the four refused calls moved A to the
        // front or altered its title.
        QCOMPARE(titles(), (QStringList {u"B"_qs, u"A renamed"_qs}));
        expectCheckPasses(); // no picture of a refused change left behind
    }

    // The same content sent twice is stored once, and its file goes only
    // with its last entry.
    void sameContentIsStoredOnceAndRemovedWithItsLastEntry()
    {
        const qint64 a = create(u"A"_qs);
        const qint64 b = create(u"B"_qs);
        // Large and with five odd bytes at the end, so the later comparison of contents would
        // reveal a lost tail. The extension is in capitals to show that the stored name uses small
        // letters.
        const QString clip = video(u"Clip.MP4"_qs, QByteArray(3 * 1024 * 1024 + 5, 'v'));
        const LocalCatalogStore::Result first = m_store->addVideo(a, clip, m_probe);
        // Renamed into place, not copied: nothing stays in media/tmp, not even a lock.
        QCOMPARE(tmpFiles(), QStringList());
        // The same bytes under another name and extension.
        const QString again = video(u"Clip.webm"_qs, fileBytes(clip));
        // Stored for another playlist, so the file now has two entries and the first removal must
        // not take it away.
        const LocalCatalogStore::Result second = m_store->addVideo(b, again, m_probe);
        QVERIFY(first.ok() && second.ok());
        QStringList files = mediaFiles();
        QCOMPARE(files.size(), 1);
        // Named by the SHA-256 of the content, with the first name's extension.
        QCOMPARE(files.at(0),
                 QString::fromLatin1(QCryptographicHash::hash(fileBytes(clip), QCryptographicHash::Sha256).toHex())
                         + u".mp4"_qs);
        QCOMPARE(fileBytes(folder() + u"/media/"_qs + files.at(0)), fileBytes(clip));

        QList<LocalCatalogStore::Entry> latest;
        QVERIFY(m_store->latestVideos(5, &latest).ok());
        QCOMPARE(latest.size(), 2);
        QCOMPARE(latest.at(0).id, second.id);
        // Taken from "Clip.webm", the name given with this second add; only the stored file keeps
        // the first one's extension.
        QCOMPARE(latest.at(0).title, u"Clip"_qs);
        QCOMPARE(latest.at(0).durationMs, 1500);
        QVERIFY(QFileInfo(latest.at(0).thumbnail).isFile());

        QVERIFY(m_store->removeVideo(a, first.id).ok());
        QCOMPARE(mediaFiles().size(), 1);
        // The id is valid, but the entry belongs to B. Removing it by way of A must be refused, or
        // a mix-up of playlists would delete the wrong video.
        QCOMPARE(m_store->removeVideo(a, second.id).status, LocalCatalogStore::Result::Refused); // not in a
        // Removing the playlist takes its entries with it, and that was the last use of the file.
        QVERIFY(m_store->removePlaylist(b).ok());
        QCOMPARE(mediaFiles(), QStringList());
        QStringList problems;
        QVERIFY2(m_store->check(&problems).ok(), qPrintable(problems.join(u'\n')));
    }

    // Playlists and videos each go through a removal that succeeds, one that meets an id no longer
    // there and one that fails in the database.
    void removalsOfSeveral_data()
    {
        QTest::addColumn<bool>("playlists"); // else entries of playlist A
        QTest::addColumn<QString>("trouble");
        for (const bool playlists : {false, true}) {
            const char *what = playlists ? "playlists" : "videos";
            for (const char *trouble : {"none", "a stale id", "a failing deletion"})
                QTest::addRow("%s, %s", what, trouble) << playlists << QString::fromLatin1(trouble);
        }
    }

    // Several at once in one transaction: all go, with the files nothing
    // names any more, or none does and every file stays.
    void removalsOfSeveral()
    {
        QFETCH(bool, playlists);
        QFETCH(QString, trouble);
        // A and C get pictures of different shape, so they are stored as two files. Together with
        // the one picture the videos share, that makes three thumbnails, the number checked
        // further down.
        const qint64 a = create(u"A"_qs, picture(u"a.png"_qs, QSize(64, 48)));
        const qint64 b = create(u"B"_qs);
        const qint64 c = create(u"C"_qs, picture(u"c.png"_qs, QSize(48, 64)));
        QList<qint64> entries;
        QStringList files;
        // Each video's content is its own name, so four media files are stored. The first letter
        // says which playlist a video goes to.
        for (const QString &name : {u"a1"_qs, u"a2"_qs, u"a3"_qs, u"b1"_qs}) {
            const auto added =
                    m_store->addVideo(name.startsWith(u'a') ? a : b, video(name + u".mp4"_qs, name.toUtf8()), m_probe);
            QVERIFY2(added.ok(), qPrintable(added.message));
            entries.append(added.id);
        }
        QList<LocalCatalogStore::Entry> latest;
        QVERIFY(m_store->latestVideos(4, &latest).ok());
        // The latest videos come newest first; prepending turns them round, so that files has the
        // same order as entries.
        for (const auto &entry : std::as_const(latest))
            files.prepend(QFileInfo(entry.file).fileName()); // a1 a2 a3 b1
        // Keeps the order and change times, to show later that a removal that did not happen has
        // not marked any playlist as changed.
        QList<LocalCatalogStore::Playlist> before;
        qint64 total = 0;
        QVERIFY(m_store->playlists(0, 3, &before, &total).ok());
        const QStringList filesBefore = mediaFiles();
        QCOMPARE(filesBefore.size(), 4);

        // Playlists A and C (A's videos and both pictures go), or A's first
        // and last entry (a2 keeps the videos' shared picture).
        QList<qint64> asked = playlists ? QList<qint64> {a, c} : QList<qint64> {entries.at(0), entries.at(2)};
        // The videos that must disappear: all three of A when playlists are removed, since C has
        // none, or a1 and a3 when entries are.
        QStringList gone = playlists ? files.mid(0, 3) : QStringList {files.at(0), files.at(2)};
        if (trouble == u"a stale id") {
            // Placed in the middle, so a valid id comes before it and another after it. Working
            // through the ids one at a time without undoing would already have removed the first.
            asked.insert(1, 999999);
        } else if (trouble == u"a failing deletion") {
            // The last step of the lot fails, as a full disk would fail
            // it, when rows naming files are already gone in the transaction.
            QVERIFY(execElsewhere(
                    u"CREATE TRIGGER failing BEFORE %1"
                    " BEGIN SELECT RAISE(ABORT, 'held by the test'); END"_qs.arg(
                            playlists ? u"DELETE ON videos"_qs : u"UPDATE OF changed_ms ON playlists"_qs)));
        }
        // Starts out filled, so a successful call has to clear it for the later comparison with an
        // empty list to hold.
        QList<qint64> missing {-1};
        const auto result =
                playlists ? m_store->removePlaylists(asked, &missing) : m_store->removeVideos(a, asked, &missing);
        // Removed whatever the outcome, so that the checks below look at an ordinary catalog
        // again.
        QVERIFY(execElsewhere(u"DROP TRIGGER IF EXISTS failing"_qs));

        if (trouble == u"none") {
            QVERIFY2(result.ok(), qPrintable(result.message));
            QCOMPARE(missing, QList<qint64>());
            if (playlists) {
                QCOMPARE(playlistIds(), QList<qint64> {b});
            } else {
                QCOMPARE(entryIds(a), QList<qint64> {entries.at(1)});
            }
            // The expected files are the old list without those that had to go; anything else
            // missing or added makes the comparison fail.
            QStringList left = filesBefore;
            for (const QString &file : std::as_const(gone))
                left.removeAll(file);
            QCOMPARE(mediaFiles(), left);
            // The playlists' pictures went with the playlists; the videos'
            // one stays with a2 and b1.
            QCOMPARE(QDir(folder() + u"/media/thumbnails"_qs).entryList(QDir::Files).size(), playlists ? 1 : 3);
        } else {
            if (trouble == u"a stale id") {
                QCOMPARE(result.status, LocalCatalogStore::Result::Refused);
                // Just the stale id is reported, not the valid ones that were left in place
                // because of it.
                QCOMPARE(missing, QList<qint64> {999999});
                QVERIFY2(result.message.contains(u"(1 gone)"_qs) && result.message.contains(u"nothing was removed"_qs),
                         qPrintable(result.message));
            } else {
                // A database error counts as Failed, unlike the stale id, which is Refused. The
                // trigger's own text has to reach the message.
                QCOMPARE(result.status, LocalCatalogStore::Result::Failed);
                QVERIFY2(result.message.contains(u"held by the test"_qs), qPrintable(result.message));
            }
            QList<LocalCatalogStore::Playlist> after;
            QVERIFY(m_store->playlists(0, 3, &after, &total).ok());
            QCOMPARE(after.size(), before.size());
            // Compares change times as well as ids, since a removal rolled back only in part could
            // leave A marked as changed.
            for (qsizetype i = 0; i < after.size(); ++i) {
                QCOMPARE(after.at(i).id, before.at(i).id);
                QCOMPARE(after.at(i).changed, before.at(i).changed);
                QVERIFY(QFileInfo(after.at(i).thumbnail).isFile() || after.at(i).thumbnail.isEmpty());
            }
            QCOMPARE(entryIds(a), entries.mid(0, 3));
            QCOMPARE(mediaFiles(), filesBefore);
            QCOMPARE(QDir(folder() + u"/media/thumbnails"_qs).entryList(QDir::Files).size(), 3);
        }
        expectCheckPasses();
    }

    // The rows cover the ways one stored file can have two users: two playlists, two entries, or
    // one of each.
    void sharedMediaOutlivesARemoval_data()
    {
        QTest::addColumn<QString>("shared");
        QTest::newRow("a picture of two playlists") << u"playlist picture"_qs;
        QTest::newRow("a video in two playlists") << u"video"_qs;
        QTest::newRow("a video's picture that is a playlist's") << u"video picture"_qs;
    }

    // A file that another playlist or entry still uses stays when one of
    // them goes.
    void sharedMediaOutlivesARemoval()
    {
        QFETCH(QString, shared);
        QString keptPicture;
        QString keptVideo;
        if (shared == u"playlist picture") {
            // The same source picture is given to both playlists, so one stored file serves the
            // two.
            const QString cover = picture(u"cover.png"_qs, QSize(100, 60));
            const qint64 a = create(u"A"_qs, cover);
            QVERIFY(create(u"B"_qs, cover) > 0);
            QList<LocalCatalogStore::Playlist> both;
            qint64 total = 0;
            QVERIFY(m_store->playlists(0, 2, &both, &total).ok());
            QCOMPARE(both.at(0).thumbnail, both.at(1).thumbnail); // one file
            keptPicture = both.at(0).thumbnail;
            QVERIFY(m_store->removePlaylist(a).ok());
        } else if (shared == u"video") {
            const qint64 a = create(u"A"_qs);
            const qint64 b = create(u"B"_qs);
            const QString clip = video(u"clip.mp4"_qs, "the same frames");
            QVERIFY(m_store->addVideo(a, clip, m_probe).ok());
            QVERIFY(m_store->addVideo(b, clip, m_probe).ok());
            QList<LocalCatalogStore::Entry> latest;
            QVERIFY(m_store->latestVideos(1, &latest).ok());
            keptVideo = latest.at(0).file;
            // The clip's picture is shared in the same way as the clip, so both files are followed
            // through the removal.
            keptPicture = latest.at(0).thumbnail;
            QVERIFY(m_store->removePlaylist(a).ok());
        } else {
            // The probe's frame, picked as a playlist's picture, is stored
            // as the very same file as the video's picture.
            const qint64 a = create(u"A"_qs);
            const auto added = m_store->addVideo(a, video(u"clip.mp4"_qs, "frames"), m_probe);
            QVERIFY(added.ok());
            VideoFacts facts;
            QString problem;
            // Asks the fake probe for the frame it would also give the store, so the playlist can
            // be given the very picture the video has.
            QVERIFY(m_probe.probe(u"clip.mp4"_qs, &facts, &problem));
            const QString frame = m_dir->filePath(u"picked/frame.png"_qs);
            // PNG keeps the pixels exactly, so the picture read back equals the frame and ends up
            // as the same stored file. A lossy format would change the pixels and break the
            // sharing.
            QVERIFY(facts.frame.save(frame));
            QVERIFY(create(u"B"_qs, frame) > 0);
            QList<LocalCatalogStore::Playlist> page;
            qint64 total = 0;
            QVERIFY(m_store->playlists(0, 1, &page, &total).ok());
            keptPicture = page.at(0).thumbnail;
            QList<LocalCatalogStore::Entry> latest;
            QVERIFY(m_store->latestVideos(1, &latest).ok());
            // Confirms that the two really share a file before one of them is removed; without it,
            // the final check would prove nothing.
            QCOMPARE(latest.at(0).thumbnail, keptPicture);
            QVERIFY(m_store->removeVideo(a, added.id).ok());
        }
        QVERIFY2(QFileInfo(keptPicture).isFile(), qPrintable(keptPicture));
        // Only the video case sets this path; the other two are about pictures alone.
        if (!keptVideo.isEmpty())
            QVERIFY2(QFileInfo(keptVideo).isFile(), qPrintable(keptVideo));
        expectCheckPasses();
    }

    // A text file, a path that leads nowhere, and a dot that the test replaces with an existing
    // folder.
    void refusedVideosLeaveNothingBehind_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("not a video") << u"notes.txt"_qs;
        QTest::newRow("missing") << u"/nonexistent/clip.mp4"_qs;
        QTest::newRow("folder") << u"."_qs;
    }

    void refusedVideosLeaveNothingBehind()
    {
        QFETCH(QString, file);
        const qint64 id = create(u"A"_qs);
        // The text file must really exist, so that it is refused for what it is and not for being
        // absent. The folder is the temporary one, and the missing path is used as given.
        const QString path = file == u"notes.txt" ? video(file, "text") : file == u"." ? m_dir->path() : file;
        QCOMPARE(m_store->addVideo(id, path, m_probe).status, LocalCatalogStore::Result::Refused);
        QCOMPARE(mediaFiles(), QStringList());
        QCOMPARE(QDir(folder() + u"/media/tmp"_qs).entryList(QDir::Files), QStringList());
        // Now the file is fine and the playlist is not: no id that high has been given out in this
        // catalog.
        QCOMPARE(m_store->addVideo(id + 100, video(u"ok.mp4"_qs, "x"), m_probe).status,
                 LocalCatalogStore::Result::Refused); // no such playlist
    }

    // The playlist goes while its video is being copied: the add is refused
    // and leaves no file behind.
    void aPlaylistRemovedDuringTheCopyRefusesTheAdd()
    {
        const qint64 id = create(u"A"_qs);
        LocalCatalogStore other(folder());
        QVERIFY(other.open().ok());
        bool removed = false;
        const auto result = m_store->addVideo(id, video(u"v.mp4"_qs, QByteArray(3 * 1024 * 1024, 'v')), m_probe,
                                              [&](qint64, qint64) {
                                                  // Removes the playlist at the first progress call
                                                  // and leaves it at that. The copy is told to carry
                                                  // on, so the add has to discover the loss by itself
                                                  // before it commits.
                                                  if (!removed)
                                                      removed = other.removePlaylist(id).ok();
                                                  return true;
                                              });
        // Proves that progress was reported and the removal went through; otherwise the refusal
        // could have had another cause.
        QVERIFY(removed);
        QCOMPARE(result.status, LocalCatalogStore::Result::Refused);
        QVERIFY2(result.message.contains(u"no such playlist"_qs), qPrintable(result.message));
        QCOMPARE(mediaFiles(), QStringList());
        QStringList problems;
        QVERIFY2(m_store->check(&problems).ok(), qPrintable(problems.join(u'\n')));
    }

    // Still being written by something else (a download, a recording):
    // refused rather than stored half.
    void aFileThatGrowsWhileItIsCopiedIsRefused()
    {
        const qint64 id = create(u"A"_qs);
        const QString clip = video(u"growing.mp4"_qs, QByteArray(3 * 1024 * 1024, 'v'));
        // Stays open through the copy, as a program that is still downloading would have it.
        QFile writer(clip);
        QVERIFY(writer.open(QIODevice::Append));
        // It grows at every step, faster than it is read: the copy stops
        // at the size the file had when it began.
        int grown = 0;
        qint64 furthest = 0;
        const auto result = m_store->addVideo(id, clip, m_probe, [&](qint64 done, qint64) {
            furthest = std::max(furthest, done);
            // Adds 2 MiB per progress call and stops after 16, which caps the growth at 32 MiB
            // should the copy ever chase the end of the file. The flush is needed because QFile
            // buffers: without it the file on disk might not have grown yet.
            if (grown < 16 && writer.write(QByteArray(2 * 1024 * 1024, 'w')) > 0 && writer.flush())
                ++grown;
            return true;
        });
        QVERIFY(grown > 0);
        // The copy got as far as the 3 MiB the file had at the start and no further, although more
        // was there to read.
        QCOMPARE(furthest, 3 * 1024 * 1024);
        QCOMPARE(result.status, LocalCatalogStore::Result::Refused);
        QVERIFY2(result.message.contains(u"changed while it was copied"_qs), qPrintable(result.message));
        QCOMPARE(mediaFiles(), QStringList());
    }

    void aCancelledCopyLeavesNothingBehind()
    {
        const qint64 id = create(u"A"_qs);
        const QString clip = video(u"long.mp4"_qs, QByteArray(4 * 1024 * 1024, 'v'));
        qint64 seenTotal = 0;
        // Lets the copy go on below 2 MiB and stops it once that much is done, about half of the 4
        // MiB file. The total is kept to check that the callback is told the full size.
        const auto result = m_store->addVideo(id, clip, m_probe, [&](qint64 done, qint64 total) {
            seenTotal = total;
            return done < 2 * 1024 * 1024;
        });
        // A status of its own, so that a caller can tell a stop the user asked for from a refused
        // file.
        QCOMPARE(result.status, LocalCatalogStore::Result::Cancelled);
        QCOMPARE(seenTotal, 4 * 1024 * 1024);
        QCOMPARE(mediaFiles(), QStringList());
        QCOMPARE(QDir(folder() + u"/media/tmp"_qs).entryList(QDir::Files), QStringList());
        // Set to -1 so that the 0 expected below must come from the store.
        qint64 total = -1;
        QList<LocalCatalogStore::Entry> page;
        QVERIFY(m_store->videos(id, 0, 10, &page, &total).ok());
        QCOMPARE(total, 0);
    }

    // What a crash leaves (a part file whose writer is gone, a file renamed
    // into media/ whose row never committed) is removed at the next open;
    // check() names it until then.
    void leftoversOfACrashGoAtTheNextOpen()
    {
        const qint64 id = create(u"A"_qs);
        QVERIFY(m_store->addVideo(id, video(u"kept.mp4"_qs, "kept"), m_probe).ok());
        // There is no lock beside this part file, so nothing claims that a copy is still being
        // written.
        QVERIFY(writeFile(folder() + u"/media/tmp/abandoned.part"_qs, "half"));
        // A copy killed after its rename leaves its lock.
        QVERIFY(writeStaleLock(folder() + u"/media/tmp/renamed.lock"_qs));
        // Sixty-four characters and an extension have the shape of the catalog's own names, and no
        // row mentions this one. Shape and missing row together make it an orphan.
        QVERIFY(writeFile(folder() + u"/media/"_qs + QString(64, u'a') + u".mp4"_qs, "orphan"));
        // Files the catalog would never name are not its to remove.
        QVERIFY(writeFile(folder() + u"/media/holiday.jpg"_qs, "someone's picture"));
        // This name has the right shape too, but the file lies in a folder below media/, where the
        // catalog stores no videos.
        QVERIFY(writeFile(folder() + u"/media/sub/"_qs + QString(64, u'b') + u".mp4"_qs, "someone's video"));
        QStringList problems;
        QVERIFY(!m_store->check(&problems).ok());
        QVERIFY2(problems.join(u'\n').contains(u"file without an entry"_qs), qPrintable(problems.join(u'\n')));
        // The lock is listed as well as the part file, because the process named in it no longer
        // runs.
        QVERIFY2(problems.contains(u"left by an interrupted copy: media/tmp/abandoned.part"_qs)
                         && problems.contains(u"left by an interrupted copy: media/tmp/renamed.lock"_qs),
                 qPrintable(problems.join(u'\n')));

        // A new store on the same folder is the next start of the program; the tidying happens in
        // its open().
        m_store = std::make_unique<LocalCatalogStore>(folder());
        QVERIFY(m_store->open().ok());
        QCOMPARE(QDir(folder() + u"/media/tmp"_qs).entryList(QDir::Files), QStringList());
        QCOMPARE(mediaFiles().size(), 2); // the kept video and holiday.jpg
        QVERIFY(QFile::exists(folder() + u"/media/sub/"_qs + QString(64, u'b') + u".mp4"_qs));
        QVERIFY2(m_store->check(&problems).ok(), qPrintable(problems.join(u'\n')));

        // A new catalog in a folder that already holds media keeps it all.
        QVERIFY(writeFile(m_dir->filePath(u"fresh/media/"_qs) + QString(64, u'c') + u".mp4"_qs, "kept"));
        // There is no database here yet, so no file has a row and each one would look like an
        // orphan. Tidying at this point would empty the media folder of anyone whose database was
        // lost.
        LocalCatalogStore fresh(m_dir->filePath(u"fresh"_qs));
        QVERIFY(fresh.open().ok());
        QVERIFY(QFile::exists(m_dir->filePath(u"fresh/media/"_qs) + QString(64, u'c') + u".mp4"_qs));
    }

    // Opening the catalog elsewhere, or checking it, while a copy is under
    // way leaves that copy's part file alone and finds nothing wrong.
    void aCopyUnderWayIsNotALeftover()
    {
        const qint64 id = create(u"A"_qs);
        bool opened = false;
        // Filled in beforehand, so the empty list expected later shows that the check ran during
        // the copy and cleared it.
        QStringList problemsMeanwhile {u"not checked"_qs};
        const auto result = m_store->addVideo(id, video(u"v.mp4"_qs, QByteArray(3 * 1024 * 1024, 'v')), m_probe,
                                              [&](qint64, qint64) {
                                                  if (!opened) {
                                                      // Opening is what removes leftovers, so it is done
                                                      // from inside the copy, while the part file exists
                                                      // and its lock is held by a living writer.
                                                      LocalCatalogStore other(folder());
                                                      opened = other.open().ok();
                                                      other.check(&problemsMeanwhile);
                                                  }
                                                  return true;
                                              });
        QVERIFY(opened);
        // The copy finished in spite of the other store, so its part file was still there to be
        // renamed into place.
        QVERIFY2(result.ok(), qPrintable(result.message));
        QCOMPARE(problemsMeanwhile, QStringList());
        QStringList problems;
        QVERIFY2(m_store->check(&problems).ok(), qPrintable(problems.join(u'\n')));
    }

    // A catalog someone else made (or restored, or shared) may name any file
    // in its rows. Only the names the catalog makes itself are opened,
    // returned or deleted; any other is reported, by check() and by the
    // app, and its file is left alone.
    void onlyTheCatalogsOwnFileNamesAreUsed_data()
    {
        QTest::addColumn<QString>("name"); // as the rows give it; ABSOLUTE stands for an absolute path
        QTest::addColumn<bool>("ours");
        // The digest of the same bytes the test writes later, which makes the last row's name
        // exactly the one the catalog would choose for that content.
        const QString digest =
                QString::fromLatin1(QCryptographicHash::hash("clip content", QCryptographicHash::Sha256).toHex());
        QTest::newRow("absolute path") << u"ABSOLUTE"_qs << false;
        QTest::newRow("../ path") << u"../home/thesis.txt"_qs << false;
        QTest::newRow("./media/../..") << u"./media/../../home/thesis.txt"_qs << false;
        // Begins like a proper name but climbs out again: from media/<digest> the two ".." lead
        // back to the catalog folder, so the file is home/thesis.txt there and not in media/.
        // Looking at the start of the name alone would let it pass.
        QTest::newRow("a digest, then ..") << u"media/%1/../../home/thesis.txt"_qs.arg(digest) << false;
        QTest::newRow("unexpected name in media/") << u"media/thesis.txt"_qs << false;
        QTest::newRow("the catalog's own name") << u"media/%1.mp4"_qs.arg(digest) << true;
    }

    void onlyTheCatalogsOwnFileNamesAreUsed()
    {
        QFETCH(QString, name);
        QFETCH(bool, ours);
        // The path depends on the temporary folder, which init() makes for each row after the data
        // function has run, so the row can only carry a placeholder.
        if (name == u"ABSOLUTE")
            name = m_dir->filePath(u"home/thesis.txt"_qs);
        // An absolute name stays as it is and a relative one is taken from the catalog folder.
        // "../home/thesis.txt" thus ends up beside the catalog, at home/thesis.txt in the
        // temporary folder.
        const QString target = QDir::cleanPath(QDir(folder()).absoluteFilePath(name));
        const QByteArray content("clip content");
        // The file exists and its digest and size agree with the row written below, so the name is
        // the only thing the store can object to.
        QVERIFY(writeFile(target, content));
        const qint64 id = create(u"A"_qs);
        qint64 entry = 0;
        {
            // A raw connection is needed because the store makes up file names itself and offers
            // no way to set one.
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_qs, u"someone else"_qs);
            db.setDatabaseName(folder() + u"/catalog.sqlite"_qs);
            QVERIFY(db.open());
            QSqlQuery query(db);
            query.prepare(
                    u"INSERT INTO videos (sha256, file, size, duration_ms, thumbnail) VALUES (?, ?, ?, 1500, ?)"_qs);
            query.addBindValue(
                    QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex()));
            query.addBindValue(name);
            query.addBindValue(content.size());
            // The same name serves as the video's picture, and further down as the playlist's, so
            // each place a row can name a file is covered.
            query.addBindValue(name);
            QVERIFY(query.exec());
            const qint64 videoId = query.lastInsertId().toLongLong();
            query.prepare(
                    u"INSERT INTO entries (playlist_id, video_id, title, added_ms) VALUES (?, ?, 'thesis', 0)"_qs);
            query.addBindValue(id);
            query.addBindValue(videoId);
            QVERIFY(query.exec());
            entry = query.lastInsertId().toLongLong();
            query.prepare(u"UPDATE playlists SET thumbnail = ? WHERE id = ?"_qs);
            query.addBindValue(name);
            query.addBindValue(id);
            QVERIFY(query.exec());
            db.close();
        }
        QSqlDatabase::removeDatabase(u"someone else"_qs);

        QStringList problems;
        QCOMPARE(m_store->check(&problems).ok(), ours);
        QCOMPARE(problems.contains(u"an entry names a file outside the catalog: "_qs + name), !ours);
        // Three columns hold the name, yet it is reported once.
        QCOMPARE(m_store->namesOutside(), ours ? QStringList() : QStringList {name});
        QList<LocalCatalogStore::Entry> entries;
        qint64 total = 0;
        QVERIFY(m_store->videos(id, 0, 10, &entries, &total).ok());
        QCOMPARE(entries.size(), 1);
        // The entry is still listed, but with an empty path where the name is not the catalog's
        // own, so nothing further on can open that file.
        QCOMPARE(entries.at(0).file, ours ? target : QString());
        QCOMPARE(entries.at(0).thumbnail, ours ? target : QString());
        QList<LocalCatalogStore::Playlist> playlists;
        QVERIFY(m_store->playlists(0, 10, &playlists, &total).ok());
        QCOMPARE(playlists.at(0).thumbnail, ours ? target : QString());
        {
            // Has to be set up before the catalog is created, since the warning may come at any
            // time after that. Qt Test also fails the row if the announced message never arrives.
            if (!ours)
                QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"names files outside"_qs));
            LocalCatalog app(folder(), [] { return std::make_unique<FakeVideoProbe>(); });
            // The app's catalog loads in the background, so the property is polled until it turns
            // true.
            QTRY_VERIFY(app.playlists()->property("loaded").toBool());
            if (ours)
                QCOMPARE(app.problem(), QString());
            else
                QTRY_VERIFY2(app.problem().contains(name), qPrintable(app.problem()));
        }

        // The same content again would be kept under the row's name: never written there.
        const auto again = m_store->addVideo(id, video(u"again.mp4"_qs, content), m_probe);
        QCOMPARE(again.ok(), ours);
        QVERIFY2(ours || again.message.contains(u"outside the catalog"_qs), qPrintable(again.message));
        // Neither the refused add nor the accepted one altered the file's bytes.
        QCOMPARE(fileBytes(target), content);

        // The rows can be removed even when they name a foreign file; otherwise a user could not
        // get rid of them.
        QVERIFY(m_store->removeVideo(id, entry).ok());
        QVERIFY(m_store->removePlaylist(id).ok());
        // The catalog's own file goes with its last row, while a foreign one is still there.
        QCOMPARE(QFile::exists(target), !ours);
        QVERIFY2(m_store->check(&problems).ok(), qPrintable(problems.join(u'\n')));
    }

    // A playlist of count videos "1".."count"; their entry ids in that order.
    QList<qint64> playlistOf(int count, qint64 *playlist)
    {
        *playlist = create(u"Ordered"_qs);
        QList<qint64> entries;
        // Number, title and content agree for each video, so order() gives "1 2 3" for a new
        // playlist of three and a changed order can be read at a glance.
        for (int i = 1; i <= count; ++i)
            entries.append(m_store->addVideo(*playlist, video(u"%1.mp4"_qs.arg(i), QByteArray::number(i)), m_probe).id);
        return entries;
    }

    // The titles of a playlist's videos in its order, read by store.
    static QString order(LocalCatalogStore &store, qint64 playlist)
    {
        QList<LocalCatalogStore::Entry> page;
        qint64 total = 0;
        // The store is a parameter, so the same check works on one that has been reopened. A
        // single page of 100 is enough for the short playlists these tests make.
        store.videos(playlist, 0, 100, &page, &total);
        QStringList titles;
        for (const auto &entry : std::as_const(page))
            titles.append(entry.title);
        return titles.join(u' ');
    }

    // A move names its place by number (the tool) or by the video it is to
    // follow (the grid); both ways must land alike.
    static void addMoveWays() { QTest::addColumn<bool>("afterAVideo"); }

    // Already streams the value for the first column, so addMoveWays() has to be called before a
    // test adds columns of its own. Callers append the remaining values to the row it returns.
    static QTestData &moveRow(const char *name, bool afterAVideo)
    {
        return QTest::addRow("%s, %s", name, afterAVideo ? "after a video" : "by place") << afterAVideo;
    }

    // Moves entries[from] to index to, named as the row says.
    LocalCatalogStore::Result move(qint64 playlist, QList<qint64> entries, int from, int to, bool afterAVideo)
    {
        const qint64 entry = entries.at(from);
        if (!afterAVideo)
            return m_store->moveVideo(playlist, entry, to);
        // The move is made on a local copy first, so that the predecessor is read from the final
        // order. Moving index 0 to 4 among 1 2 3 4 5 gives 2 3 4 5 1, and the video at index 3 is
        // 5; in the old order it would have been 4. A target of 0 has no predecessor and becomes
        // an empty optional.
        entries.move(from, to);
        return m_store->moveVideoAfter(playlist, entry, to > 0 ? std::optional(entries.at(to - 1)) : std::nullopt);
    }

    // Places count from 0 while titles count from 1, so moving from 3 to 1 takes video 4 to just
    // behind video 1. Each move appears once per way of naming the place.
    void aMoveTakesTheVideoToItsPlace_data()
    {
        addMoveWays();
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QString>("expected");
        for (const bool afterAVideo : {false, true}) {
            moveRow("first to last", afterAVideo) << 0 << 4 << u"2 3 4 5 1"_qs;
            moveRow("last to first", afterAVideo) << 4 << 0 << u"5 1 2 3 4"_qs;
            moveRow("one on", afterAVideo) << 1 << 2 << u"1 3 2 4 5"_qs;
            moveRow("back across two", afterAVideo) << 3 << 1 << u"1 4 2 3 5"_qs;
            moveRow("where it is", afterAVideo) << 2 << 2 << u"1 2 3 4 5"_qs;
        }
    }

    // In the playlist's order everywhere it is read: the grid's pages, the
    // tool's listing, the row's subtitle; and again after a restart.
    void aMoveTakesTheVideoToItsPlace()
    {
        QFETCH(bool, afterAVideo);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QString, expected);
        qint64 playlist = 0;
        const QList<qint64> entries = playlistOf(5, &playlist);
        const auto moved = move(playlist, entries, from, to, afterAVideo);
        QVERIFY2(moved.ok(), qPrintable(moved.message));
        QCOMPARE(order(*m_store, playlist), expected);
        QList<LocalCatalogStore::Playlist> rows;
        qint64 total = 0;
        QVERIFY(m_store->playlists(0, 1, &rows, &total).ok());
        // Builds the row's summary from the expected order: "2 3 4 5 1" becomes "2. ...3. ...4.
        // ...5. ...1. ...".
        QCOMPARE(rows.at(0).subtitle, expected.split(u' ').join(u". ..."_qs) + u". ..."_qs);
        QStringList listed;
        // Pages of two make the five videos span three pages, so the new order has to hold across
        // page borders too.
        QVERIFY(m_store->eachVideo(playlist, 2,
                                   [&listed](const QList<LocalCatalogStore::Entry> &page) {
                                       for (const auto &entry : page)
                                           listed.append(entry.title);
                                   })
                        .ok());
        QCOMPARE(listed.join(u' '), expected);

        // Replaces the store to show that the order is in the database and not just in memory.
        m_store = std::make_unique<LocalCatalogStore>(folder());
        QVERIFY(m_store->open().ok());
        QCOMPARE(order(*m_store, playlist), expected);
        // The latest videos stay the latest added, whatever the order.
        QList<LocalCatalogStore::Entry> latest;
        QVERIFY(m_store->latestVideos(5, &latest).ok());
        QCOMPARE(latest.at(0).title, u"5"_qs);
        // A video added later goes at the end.
        QVERIFY(m_store->addVideo(playlist, video(u"6.mp4"_qs, "6"), m_probe).ok());
        // A video added after a move takes the last place in the changed order, not one decided by
        // the order of adding alone.
        QCOMPARE(order(*m_store, playlist), expected + u" 6"_qs);
        expectCheckPasses();
    }

    void aMoveThatCannotBeMadeIsRefused_data()
    {
        QTest::addColumn<int>("entry"); // index in the playlist, or -1 for one of another playlist
        QTest::addColumn<int>("to");
        QTest::addColumn<QString>("why");
        // Index 3 is the first one past a playlist of three. The message counts from 1, so it
        // speaks of place 4; in the same way -1 becomes place 0 in the next row.
        QTest::newRow("past the end") << 0 << 3 << u"no place 4 in this playlist; it holds 3"_qs;
        QTest::newRow("before the start") << 1 << -1 << u"no place 0"_qs;
        QTest::newRow("another playlist's entry") << -1 << 0 << u"no longer in the playlist"_qs;
    }

    void aMoveThatCannotBeMadeIsRefused()
    {
        QFETCH(int, entry);
        QFETCH(int, to);
        QFETCH(QString, why);
        qint64 playlist = 0;
        const QList<qint64> entries = playlistOf(3, &playlist);
        const qint64 other = create(u"Other"_qs);
        const qint64 stranger = m_store->addVideo(other, video(u"x.mp4"_qs, "x"), m_probe).id;
        // The stranger is a valid entry, but of the other playlist, so the store has to look at
        // the pair and not at the entry alone.
        const auto refused = m_store->moveVideo(playlist, entry < 0 ? stranger : entries.at(entry), to);
        QCOMPARE(refused.status, LocalCatalogStore::Result::Refused);
        QVERIFY2(refused.message.contains(why), qPrintable(refused.message));
        QCOMPARE(order(*m_store, playlist), u"1 2 3"_qs);
    }

    // The video a move was to follow has gone, or is another playlist's,
    // or is the moved one: the order stays as it is.
    void aMoveAfterAVideoThatIsNotThereIsRefused()
    {
        qint64 playlist = 0;
        const QList<qint64> entries = playlistOf(4, &playlist);
        const qint64 other = create(u"Other"_qs);
        const qint64 stranger = m_store->addVideo(other, video(u"x.mp4"_qs, "x"), m_probe).id;
        // Leaves 1 2 3 and an id that was valid a moment ago, like one a screen might still hold.
        QVERIFY(m_store->removeVideo(playlist, entries.at(3)).ok());
        // In turn the removed video, the one from the other playlist and the moved video itself.
        // The order is compared after each attempt, so a partial change could not be hidden by the
        // next one.
        for (const qint64 previous : {entries.at(3), stranger, entries.at(0)}) {
            const auto refused = m_store->moveVideoAfter(playlist, entries.at(0), previous);
            QCOMPARE(refused.status, LocalCatalogStore::Result::Refused);
            QVERIFY2(refused.message.contains(u"changed meanwhile"_qs), qPrintable(refused.message));
            QCOMPARE(order(*m_store, playlist), u"1 2 3"_qs);
        }
    }

    // Moves back and forth into one place use up the room between two
    // positions; the positions are then spread out again, order kept.
    void manyMovesIntoOnePlaceKeepTheOrder_data()
    {
        addMoveWays();
        moveRow("into the second place", false);
        moveRow("into the second place", true);
    }

    void manyMovesIntoOnePlaceKeepTheOrder()
    {
        QFETCH(bool, afterAVideo);
        qint64 playlist = 0;
        const QList<qint64> entries = playlistOf(4, &playlist);
        QStringList expected {u"1"_qs, u"2"_qs, u"3"_qs, u"4"_qs};
        // Each round puts a video between the first and the one that was second, so it is the gap
        // right behind the first that keeps being split. Eighty rounds are there to use it up.
        for (int i = 0; i < 80; ++i) {
            // The last video goes to the second place, each time.
            const int last = 3;
            // Read again in every round, because the helper needs the ids in their present order
            // to find the last video and its new predecessor.
            QList<LocalCatalogStore::Entry> page;
            qint64 total = 0;
            QVERIFY(m_store->videos(playlist, 0, 10, &page, &total).ok());
            QList<qint64> ids;
            for (const auto &entry : std::as_const(page))
                ids.append(entry.id);
            QVERIFY2(move(playlist, ids, last, 1, afterAVideo).ok(), qPrintable(QString::number(i)));
            // Mirrors the move in a plain list. 1 2 3 4 becomes 1 4 2 3, then 1 3 4 2, then 1 2 3
            // 4 again, so the expected order changes in every round and a move that did nothing
            // would be noticed.
            expected.insert(1, expected.takeLast());
            QCOMPARE(order(*m_store, playlist), expected.join(u' '));
        }
        Q_UNUSED(entries);
    }

    // A catalog of the build before positions keeps the order its grid
    // showed (the order the videos were added, by id, whatever their times).
    void migratedEntriesKeepTheirOrder()
    {
        m_store.reset();
        QVERIFY(QDir(folder()).removeRecursively());
        writeSchemaOneCatalog();
        if (QTest::currentTestFailed())
            return;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_qs, u"older"_qs);
            db.setDatabaseName(folder() + u"/catalog.sqlite"_qs);
            QVERIFY(db.open());
            QSqlQuery query(db);
            // The times contradict the ids on purpose. In playlist 1 sorting by time would give
            // Cliff Beach Dune, by id Beach Cliff Dune; in playlist 2 it would be Chair Desk
            // against Desk Chair.
            QVERIFY2(query.exec(u"INSERT INTO entries VALUES (3, 1, 2, 'Cliff', 500), (4, 1, 1, 'Dune', 3000),"
                                " (5, 2, 1, 'Chair', 100)"_qs),
                     qPrintable(query.lastError().text()));
            db.close();
        }
        QSqlDatabase::removeDatabase(u"older"_qs);
        m_store = std::make_unique<LocalCatalogStore>(folder());
        const LocalCatalogStore::Result opened = m_store->open();
        QVERIFY2(opened.ok(), qPrintable(opened.message));
        QCOMPARE(order(*m_store, 1), u"Beach Cliff Dune"_qs);
        QCOMPARE(order(*m_store, 2), u"Desk Chair"_qs);
        // Entry 4 is Dune. Migrated positions must allow moves like any others, and the move must
        // leave the second playlist's order alone.
        QVERIFY(m_store->moveVideo(1, 4, 0).ok());
        QCOMPARE(order(*m_store, 1), u"Dune Beach Cliff"_qs);
        QCOMPARE(order(*m_store, 2), u"Desk Chair"_qs);
        expectCheckPasses();
    }

    // A database without any catalog tables counts as the oldest version, so open() must build the
    // whole schema in it.
    void migratesACatalogFromAnOlderSchema()
    {
        m_store.reset();
        {
            // A catalog at version 0: an empty database someone made.
            const QString path = m_dir->filePath(u"old/catalog.sqlite"_qs);
            QDir().mkpath(QFileInfo(path).path());
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_qs, u"old"_qs);
            db.setDatabaseName(path);
            QVERIFY(db.open());
            // Creating a table makes SQLite write a real database file. Its user_version is never
            // set and therefore reads as 0.
            QSqlQuery(db).exec(u"CREATE TABLE unrelated (x)"_qs);
            db.close();
        }
        QSqlDatabase::removeDatabase(u"old"_qs);
        LocalCatalogStore old(m_dir->filePath(u"old"_qs));
        QVERIFY(old.open().ok());
        // Opening without an error would not be enough; a playlist can be stored, so the tables
        // are there.
        QVERIFY(old.createPlaylist(u"Now usable"_qs, {}).ok());
    }

    // A catalog that cannot be used is reported and left byte for byte.
    void damagedCatalogsAreReportedAndLeftAlone_data()
    {
        // The content column matters only to the first row. The other cases start from a real
        // catalog and work out in the test what the file should still hold afterwards.
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("reason");
        QTest::newRow("not a database") << QByteArray("hello, world\n") << u"not a catalog database"_qs;
        // The reason is used as a regular expression. SQLite words the error according to where it
        // meets the damage, so several texts are accepted.
        QTest::newRow("truncated") << QByteArray() << u"malformed|not a database|disk image"_qs;
        QTest::newRow("newer schema") << QByteArray() << u"newer version"_qs;
        QTest::newRow("a folder in its place") << QByteArray() << u"not a regular file"_qs;
        QTest::newRow("a dangling link in its place") << QByteArray() << u"not a regular file"_qs;
    }

    void damagedCatalogsAreReportedAndLeftAlone()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, reason);
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        const qint64 id = create(u"A"_qs);
        // Puts a file into media/ that must still be there at the end, when the unreadable
        // database can no longer vouch for it.
        QVERIFY(m_store->addVideo(id, video(u"v.mp4"_qs, QByteArray(200000, 'v')), m_probe).ok());
        m_store.reset();
        const QString path = folder() + u"/catalog.sqlite"_qs;
        if (tag == u"truncated") {
            QByteArray bytes = fileBytes(path);
            // Checkpointed by closing; keep the header and half the pages.
            QVERIFY(bytes.size() > 4096);
            // Cuts in the middle of a page: a file of 40960 bytes would keep 20580, which is five
            // pages of 4096 bytes and 100 bytes of the next. The header stays intact, so the file
            // still looks like a database at first.
            content = bytes.left(bytes.size() / 2 + 100);
            QVERIFY(writeFile(path, content));
        } else if (tag == u"newer schema") {
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_qs, u"newer"_qs);
            db.setDatabaseName(path);
            QVERIFY(db.open());
            // One above the version this build knows, whatever that is, so the row need not change
            // when the schema does.
            QSqlQuery(db).exec(u"PRAGMA user_version = %1"_qs.arg(CatalogSchema::currentVersion() + 1));
            db.close();
            // There is no inner block here, so the handle is emptied by hand before the connection
            // is removed.
            db = {};
            QSqlDatabase::removeDatabase(u"newer"_qs);
            // Read after closing, when the new version number has been written to the file.
            content = fileBytes(path);
        } else if (tag == u"a folder in its place") {
            QVERIFY(QFile::remove(path));
            QVERIFY(QDir().mkpath(path));
        } else if (tag == u"a dangling link in its place") {
            QVERIFY(QFile::remove(path));
            QVERIFY(QDir().mkpath(m_dir->filePath(u"elsewhere"_qs)));
            // The link's folder exists but the file it points to does not. Opening through the
            // link would make SQLite create a database there, which the last check of this test
            // looks for.
            QVERIFY(QFile::link(m_dir->filePath(u"elsewhere/catalog.sqlite"_qs), path));
        } else {
            QVERIFY(writeFile(path, content));
        }
        // Left beside the database, a write-ahead log could be replayed by SQLite and bring back
        // pages that the test has just cut off or replaced.
        QFile::remove(path + u"-wal"_qs);
        QFile::remove(path + u"-shm"_qs);

        LocalCatalogStore store(folder());
        const LocalCatalogStore::Result opened = store.open();
        // Failed and not Refused: nothing was wrong with the request. The message must name the
        // database file and give the reason.
        QCOMPARE(opened.status, LocalCatalogStore::Result::Failed);
        QVERIFY2(opened.message.contains(QDir::toNativeSeparators(path)), qPrintable(opened.message));
        QVERIFY2(opened.message.contains(QRegularExpression(reason)), qPrintable(opened.message));
        // A folder has no bytes to compare. For the other cases this shows that the failed open()
        // did not repair, migrate or recreate the file.
        if (tag != u"a folder in its place")
            QCOMPARE(fileBytes(path), content);
        QCOMPARE(mediaFiles().size(), 1); // nothing tidied up in a catalog we cannot read
        // Nothing written through a link to where it points.
        QCOMPARE(QDir(m_dir->filePath(u"elsewhere"_qs))
                         .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
                 QStringList());
    }
};

// A main function with a core application and no GUI. QImage works without one, and the event loop
// it brings is what the polling checks need.
QTEST_GUILESS_MAIN(TestLocalCatalogStore)
#include "tst_local_catalog_store.moc"
