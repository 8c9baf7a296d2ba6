/*
 * Drives a LocalCatalog on a temporary folder through its replies, list models and upload jobs,
 * then checks what the models show and what the database holds. A request returns a CatalogReply,
 * awaited with answerOf or removalOf, while the models and jobs change through the event loop, so
 * their values are mostly polled with the QTRY macros. Another process is played by a second
 * LocalCatalogStore, or a bare SQLite connection, on the same folder. Fake probes stand in for
 * reading real videos, so the clips are arbitrary bytes. init gives every test and data row a new
 * folder and an opened, empty catalog; cleanup closes it.
 */
#include "fake_video_probe.h"
#include "platform/catalog/local_catalog.h"
#include "platform/catalog/local_catalog_store.h"
#include "test_files.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QJSEngine>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <thread>

namespace {

// Reads on until its job is called off, as FFmpeg does with a file that
// never ends; released lets it go when the catalog never calls it off.
class EndlessVideoProbe : public VideoProbe {
public:
    // Both flags are shared with the test, which has no other hold on a probe that the catalog's
    // factory creates: started tells the test that reading began, released lets the test end it.
    EndlessVideoProbe(std::shared_ptr<std::atomic_bool> started, std::shared_ptr<std::atomic_bool> released)
        : m_started(std::move(started)), m_released(std::move(released))
    {
    }
    bool probe(const QString &, VideoFacts *, QString *problem) override
    {
        *m_started = true;
        // The pointer is tested before its value because no cancel flag is there until
        // setCancelFlag is called. Sleeping a millisecond per turn keeps the wait from taking a
        // whole core.
        while (!(m_cancelled && *m_cancelled) && !*m_released)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        *problem = QStringLiteral("Cancelled.");
        // Fails on either way out of the loop and leaves the facts unwritten, so a probe let go by
        // released does not pass for a video that was read.
        return false;
    }
    void setCancelFlag(std::shared_ptr<const std::atomic_bool> cancelled) override
    {
        m_cancelled = std::move(cancelled);
    }

private:
    // Atomic because the probe blocks its own thread while the test polls and sets the flags from
    // another.
    std::shared_ptr<std::atomic_bool> m_started;
    std::shared_ptr<std::atomic_bool> m_released;
    // Empty until setCancelFlag; the probe only reads it, the owner of the job sets it.
    std::shared_ptr<const std::atomic_bool> m_cancelled;
};

} // namespace

// The catalog service over a real local catalog: its models follow every
// change, its own and another connection's, and its uploads run as jobs.
class TestLocalCatalog : public QObject {
    Q_OBJECT

private:
    // Declared before m_catalog so that it is destroyed after it: the folder must outlast the
    // catalog that has files open in it.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<LocalCatalog> m_catalog;

    // Usable only once init has made m_dir. A subfolder, so that clips the tests write straight
    // into m_dir lie outside the catalog.
    QString folder() const { return m_dir->filePath(u"catalog"_qs); }

    static VideoProbeFactory fakeProbe()
    {
        // Builds a new probe at each call, so no two callers share one.
        return [] { return std::make_unique<FakeVideoProbe>(); };
    }

    // Waits for the reply; its outcome and reason.
    std::pair<CatalogReply::Outcome, QString> answerOf(CatalogReply *reply)
    {
        // Stays Pending if nothing arrives within 20 seconds, so a reply that never ends fails the
        // caller's comparison with Done, Refused or Failed.
        std::pair<CatalogReply::Outcome, QString> answer {CatalogReply::Pending, {}};
        // The reply is read while it emits finished, so nothing is needed from it after the wait.
        // It must not have finished before this connection is made, or its answer is missed.
        connect(reply, &CatalogReply::finished, this, [&answer, reply] {
            answer = {reply->outcome(), reply->reason()};
        });
        QSignalSpy finished(reply, &CatalogReply::finished);
        finished.wait(20000);
        return answer;
    }

    // Runs statement on the catalog through a connection of its own.
    bool execElsewhere(const QString &statement)
    {
        // A name of its own keeps this apart from Qt's default connection and from those the
        // catalog uses.
        const QString connection = u"elsewhere"_qs;
        bool done = false;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_qs, connection);
            db.setDatabaseName(folder() + u"/catalog.sqlite"_qs);
            QSqlQuery query(db);
            done = db.open() && query.exec(statement);
        }
        // Comes after the inner block, which has destroyed db and query by then: Qt warns that a
        // connection is still in use when it is removed while such objects live.
        QSqlDatabase::removeDatabase(connection);
        return done;
    }

    // The counts start at -1 so that a reply that never finished can be told from one that
    // reported 0 removed.
    struct Removal {
        CatalogReply::Outcome outcome = CatalogReply::Pending;
        QString reason;
        int removed = -1;
        int total = -1;
    };

    // Waits for a removal of several; what its reply said as it finished.
    Removal removalOf(CatalogReply *reply)
    {
        Removal removal;
        connect(reply, &CatalogReply::finished, this, [&removal, reply] {
            removal = {reply->outcome(), reply->reason(), reply->removed(), reply->total()};
        });
        // The temporary spy lives to the end of the full expression, which covers the whole wait;
        // the slot connected above has filled removal by then.
        QSignalSpy(reply, &CatalogReply::finished).wait(20000);
        return removal;
    }

    // Finds the role's number from its name, the reverse of what roleNames gives, so tests read
    // the roles a QML delegate would. An unknown name yields 0, which is Qt::DisplayRole, and not
    // an error.
    static QVariant value(QAbstractItemModel *model, int row, const QByteArray &role)
    {
        return model->data(model->index(row, 0), model->roleNames().key(role));
    }

    // A job still going after 30 seconds is reported as Running; callers compare with Done, so a
    // hang shows as a failed comparison.
    UploadJob::State sendAndWait(qint64 playlistId, const QString &file)
    {
        UploadJob *job = m_catalog->sendVideo(playlistId, file);
        if (!QTest::qWaitFor([job] { return job->isOver(); }, 30000))
            return UploadJob::Running;
        return job->state();
    }

private slots:
    // QtTest runs this before each test function and again before each data row, so rows share no
    // playlists or uploads.
    void init()
    {
        // Replacing m_dir deletes the previous folder, which is why cleanup has to close the
        // previous catalog first.
        m_dir = std::make_unique<QTemporaryDir>();
        m_catalog = std::make_unique<LocalCatalog>(folder(), fakeProbe());
        // As a view does: the first page's request opens the catalog.
        auto *playlists = m_catalog->playlists();
        playlists->fetchMore({});
        // Waiting here means tests start from an open catalog with an empty list. The damaged
        // catalog's test depends on it, as it reads the database file at once.
        QTRY_VERIFY(playlists->property("loaded").toBool());
    }

    // Runs after a failed test too, so a catalog is not left open on a folder that init is about
    // to replace.
    void cleanup() { m_catalog.reset(); }

    // The catalog opens at the first thing asked of it, which waits for the
    // opening rather than failing for want of it; asked nothing, it opens
    // and reads its first pages by itself.
    void theCatalogOpensWhenFirstAsked_data()
    {
        // The first row's request goes in before any wait, so it reaches a catalog that has had no
        // chance to open.
        QTest::addColumn<bool>("asked");
        QTest::newRow("a change is asked for") << true;
        QTest::newRow("nothing asks") << false;
    }

    void theCatalogOpensWhenFirstAsked()
    {
        QFETCH(bool, asked);
        // The catalog from init is already open and would prove nothing, so the test builds its
        // own on an untouched folder. fresh is declared before it and so outlives it.
        m_catalog.reset();
        const QTemporaryDir fresh;
        const QString database = fresh.filePath(u"catalog/catalog.sqlite"_qs);
        LocalCatalog catalog(fresh.filePath(u"catalog"_qs), fakeProbe());
        if (asked)
            QCOMPARE(answerOf(catalog.createPlaylist(u"Morning"_qs, {})).first, CatalogReply::Done);
        // No fetchMore is called here, unlike in init: in the second row the first page has to
        // load without any request from the test.
        QTRY_VERIFY_WITH_TIMEOUT(catalog.playlists()->property("loaded").toBool(), 5000);
        QVERIFY(QFile::exists(database));
        // One row proves that the early request was kept and carried out; none proves that opening
        // alone adds nothing.
        QCOMPARE(catalog.playlists()->rowCount(), asked ? 1 : 0);
    }

    void modelsFollowChangesWithoutAReload()
    {
        QAbstractItemModel *playlists = m_catalog->playlists();
        QCOMPARE(playlists->rowCount(), 0);
        // A title of blanks only is refused, and the count of exactly 1 after the next creation
        // shows that it left no row behind.
        QCOMPARE(answerOf(m_catalog->createPlaylist(u"  "_qs, {})).first, CatalogReply::Refused);
        const auto created = answerOf(m_catalog->createPlaylist(u"Morning"_qs, {}));
        QCOMPARE(created.first, CatalogReply::Done);
        // Polled, since the reply's end and the model's new row need not come in the same turn of
        // the event loop.
        QTRY_COMPARE(playlists->rowCount(), 1);
        QCOMPARE(value(playlists, 0, "title").toString(), u"Morning"_qs);
        QCOMPARE(value(playlists, 0, "subtitle").toString(), QString());
        const qint64 id = value(playlists, 0, "id").toLongLong();

        // This model stays in use to the end of the test, so the later upload and removal must
        // reach it in place.
        QAbstractItemModel *videos = m_catalog->videos(id);
        QTRY_VERIFY(videos->property("loaded").toBool());
        const QString clip = m_dir->filePath(u"Opening Titles.mp4"_qs);
        QVERIFY(writeFile(clip, QByteArray(3 * 1024 * 1024, 'v')));
        QCOMPARE(sendAndWait(id, clip), UploadJob::Done);
        QTRY_COMPARE(videos->rowCount(), 1);
        QCOMPARE(value(videos, 0, "title").toString(), u"Opening Titles"_qs);
        QVERIFY(value(videos, 0, "file").toString().startsWith(u"file://"_qs));
        QTRY_COMPARE(m_catalog->latestVideos()->rowCount(), 1);
        // One upload has to show in three models: the playlist's own videos, the latest videos,
        // and the playlist's row with its count and subtitle.
        QTRY_COMPARE(value(playlists, 0, "videoCount").toInt(), 1);
        QCOMPARE(value(playlists, 0, "subtitle").toString(), u"Opening Titles. ..."_qs);

        const qint64 entry = value(videos, 0, "id").toLongLong();
        QCOMPARE(answerOf(m_catalog->removeVideo(id, entry)).first, CatalogReply::Done);
        QTRY_COMPARE(videos->rowCount(), 0);
        QTRY_COMPARE(m_catalog->latestVideos()->rowCount(), 0);
        // The same ids a second time: the entry is gone, so the request is refused and is not
        // reported as done again.
        QCOMPARE(answerOf(m_catalog->removeVideo(id, entry)).first, CatalogReply::Refused);
        QCOMPARE(answerOf(m_catalog->removePlaylist(id)).first, CatalogReply::Done);
        QTRY_COMPARE(playlists->rowCount(), 0);
    }

    // Another process's commits reach the models; a long list comes a page
    // at a time as the view asks for more.
    void outsideChangesArriveAndListsPage()
    {
        {
            // The catalog from init has already loaded its empty list, so these rows can only
            // appear if it notices commits made through another store. The block closes the tool
            // before the models are looked at.
            LocalCatalogStore tool(folder());
            QVERIFY(tool.open().ok());
            for (int i = 1; i <= 120; ++i)
                QVERIFY(tool.createPlaylist(u"Outside %1"_qs.arg(i), {}).ok());
        }
        QAbstractItemModel *playlists = m_catalog->playlists();
        // Only the first page is there although 120 playlists exist. Newest come first: row 0 is
        // "Outside 120" and, once all are loaded, row 119 is "Outside 1".
        QTRY_COMPARE_WITH_TIMEOUT(playlists->rowCount(), LocalCatalog::pageSize, 10000);
        QCOMPARE(value(playlists, 0, "title").toString(), u"Outside 120"_qs);
        while (playlists->rowCount() < 120) {
            const int before = playlists->rowCount();
            QVERIFY(playlists->canFetchMore({}));
            playlists->fetchMore({});
            // Waits for the page to arrive before the loop asks again; a fetch that brings no rows
            // fails here and does not loop for ever.
            QTRY_VERIFY(playlists->rowCount() > before);
        }
        QVERIFY(!playlists->canFetchMore({}));
        QCOMPARE(value(playlists, 119, "title").toString(), u"Outside 1"_qs);
    }

    // A move from the grid lands after the card it was dropped behind, as
    // the grid showed them, even when another process changed the order
    // meanwhile; its place is not a number counted in the new order.
    void aMoveLandsWhereTheGridShowedIt()
    {
        qint64 id = 0;
        // Stays open through the test, because it both fills the playlist and later changes the
        // order behind the catalog's back.
        LocalCatalogStore tool(folder());
        QVERIFY(tool.open().ok());
        id = tool.createPlaylist(u"Evening"_qs, {}).id;
        FakeVideoProbe probe;
        for (const QString &name : {u"A"_qs, u"B"_qs, u"C"_qs, u"D"_qs}) {
            const QString file = m_dir->filePath(name + u".mp4"_qs);
            QVERIFY(writeFile(file, name.toUtf8()));
            QVERIFY(tool.addVideo(id, file, probe).ok());
        }
        QAbstractItemModel *videos = m_catalog->videos(id);
        // Joins the titles in row order, so that one string comparison checks the whole order.
        const auto titles = [videos] {
            QStringList shown;
            for (int row = 0; row < videos->rowCount(); ++row)
                shown.append(value(videos, row, "title").toString());
            return shown.join(u' ');
        };
        // The model must have settled on this order first, as the move below is given in terms of
        // it.
        QTRY_COMPARE(titles(), u"A B C D"_qs);
        const qint64 a = value(videos, 0, "id").toLongLong();
        // Row 2 of the shown A B C D, with A lifted out, is the place behind C. The stored order
        // is D A B C by now, so going behind C gives D B C A, whereas counting to place 2 there
        // would give D B A C. Nothing between the two moves waits for events, so the grid still
        // shows the old order.
        QVERIFY(tool.moveVideo(id, value(videos, 3, "id").toLongLong(), 0).ok());     // D A B C, elsewhere
        QCOMPARE(answerOf(m_catalog->moveVideo(id, a, 2)).first, CatalogReply::Done); // A after C, as shown
        QTRY_COMPARE(titles(), u"D B C A"_qs);
    }

    void uploadsFailOrCancelWithAReason()
    {
        QVERIFY(answerOf(m_catalog->createPlaylist(u"A"_qs, {})).first == CatalogReply::Done);
        QTRY_COMPARE(m_catalog->playlists()->rowCount(), 1);
        const qint64 id = value(m_catalog->playlists(), 0, "id").toLongLong();

        const QString notes = m_dir->filePath(u"notes.txt"_qs);
        QVERIFY(writeFile(notes, "text"));
        UploadJob *refused = m_catalog->sendVideo(id, notes);
        QTRY_VERIFY(refused->isOver());
        QCOMPARE(refused->state(), UploadJob::Failed);
        QCOMPARE(refused->reason(), u"not a video"_qs);

        // A queued job cancelled before it starts, and a running one.
        const QString big = m_dir->filePath(u"big.mp4"_qs);
        // 96 MiB, so that the copy lasts long enough to be caught under way.
        QVERIFY(writeFile(big, QByteArray(96 * 1024 * 1024, 'b')));
        UploadJob *running = m_catalog->sendVideo(id, big);
        UploadJob *queued = m_catalog->sendVideo(id, big);
        // Jobs run in turn: the second waits behind the first, and cancelling it takes effect at
        // once, without a turn of the event loop.
        QCOMPARE(queued->state(), UploadJob::Queued);
        queued->cancel();
        QCOMPARE(queued->state(), UploadJob::Cancelled);
        // Bytes counted show that the copy has begun, so this cancel meets a running job; it ends
        // only when the job notices, hence the wait.
        QTRY_VERIFY(running->bytesDone() > 0);
        running->cancel();
        QTRY_VERIFY(running->isOver());
        QCOMPARE(running->state(), UploadJob::Cancelled);
        // The failed job and both cancelled ones stay listed.
        QCOMPARE(m_catalog->uploads()->rowCount(), 3);

        QStringList problems;
        // A store of its own reads what is really on disk, apart from anything the catalog's
        // models hold.
        LocalCatalogStore check(folder());
        QVERIFY(check.open().ok());
        QVERIFY2(check.check(&problems).ok(), qPrintable(problems.join(u'\n')));
        QList<LocalCatalogStore::Entry> entries;
        // Starts at -1, so the 0 expected below must have been written by the query.
        qint64 total = -1;
        QVERIFY(check.videos(id, 0, 10, &entries, &total).ok());
        QCOMPARE(total, 0);
    }

    // Called off while its video is still being read, the job ends as
    // cancelled, not as refused.
    void cancellingStopsTheVideoCheck()
    {
        auto started = std::make_shared<std::atomic_bool>(false);
        auto released = std::make_shared<std::atomic_bool>(false);
        // Takes the place of init's catalog on the same folder; the old one is destroyed only
        // after the new one is built.
        m_catalog = std::make_unique<LocalCatalog>(
                folder(), [=] { return std::make_unique<EndlessVideoProbe>(started, released); });
        // A failing check returns early, perhaps with the probe still looping. Setting released
        // before destroying the catalog lets that probe end, so that tearing down does not wait on
        // it.
        const auto release = qScopeGuard([&] {
            *released = true;
            m_catalog.reset();
        });
        QVERIFY(answerOf(m_catalog->createPlaylist(u"A"_qs, {})).first == CatalogReply::Done);
        QTRY_COMPARE(m_catalog->playlists()->rowCount(), 1);
        const QString video = m_dir->filePath(u"video.mp4"_qs);
        QVERIFY(writeFile(video, "frames"));

        UploadJob *job = m_catalog->sendVideo(value(m_catalog->playlists(), 0, "id").toLongLong(), video);
        // Cancelling earlier could hit a job that is still queued; started proves that the probe
        // itself is at work.
        QTRY_VERIFY(started->load());
        job->cancel();
        QTRY_VERIFY(job->isOver());
        QCOMPARE(job->state(), UploadJob::Cancelled);
        QCOMPARE(job->reason(), u"Cancelled."_qs);
    }

    // A job names its playlist for the uploads' panel, by its title after a
    // rename too; a failed one sent again is a new job, queued last, in the
    // failed one's place.
    void uploadsNameTheirPlaylistAndAFailedOneIsRetried()
    {
        QCOMPARE(answerOf(m_catalog->createPlaylist(u"Trip"_qs, {})).first, CatalogReply::Done);
        QTRY_COMPARE(m_catalog->playlists()->rowCount(), 1);
        const qint64 trip = value(m_catalog->playlists(), 0, "id").toLongLong();
        const QString late = m_dir->filePath(u"late.mp4"_qs);

        // The file does not exist yet, which is what makes this first send fail; it is written
        // before the retry so that the second succeeds.
        UploadJob *failed = m_catalog->sendVideo(trip, late);
        QTRY_VERIFY(failed->isOver());
        QCOMPARE(failed->state(), UploadJob::Failed);
        QCOMPARE(failed->playlistTitle(), u"Trip"_qs);
        QVERIFY(writeFile(late, "frames at last"));
        UploadJob *again = m_catalog->retryUpload(failed);
        QVERIFY(again && again != failed);
        auto *uploads = qobject_cast<UploadListModel *>(m_catalog->uploads());
        // The list holds the new job alone, so the failed one was replaced and not kept beside it.
        QCOMPARE(uploads->jobs(), QList<UploadJob *> {again});
        QCOMPARE(again->file(), late);
        QCOMPARE(again->playlistId(), trip);
        QTRY_VERIFY(again->isOver());
        QCOMPARE(again->state(), UploadJob::Done);
        QCOMPARE(again->playlistTitle(), u"Trip"_qs);
        // A job that is done is not sent again; the caller gets no job.
        QCOMPARE(m_catalog->retryUpload(again), nullptr);
        // Renamed, it is named anew.
        QCOMPARE(answerOf(m_catalog->updatePlaylist(trip, u"  Road trip "_qs, {})).first, CatalogReply::Done);
        // The title comes back without its outer blanks, and is compared without polling: the job
        // must carry it by the time the reply has finished.
        QCOMPARE(again->playlistTitle(), u"Road trip"_qs);
    }

    // Leaving the app with a copy under way cuts it: no entry, no part file.
    void closingMidCopyLeavesNothingBehind()
    {
        QCOMPARE(answerOf(m_catalog->createPlaylist(u"Trip"_qs, {})).first, CatalogReply::Done);
        QTRY_COMPARE(m_catalog->playlists()->rowCount(), 1);
        const qint64 trip = value(m_catalog->playlists(), 0, "id").toLongLong();
        const QString big = m_dir->filePath(u"big.mp4"_qs);
        QVERIFY(writeFile(big, QByteArray(96 * 1024 * 1024, 'b')));
        UploadJob *running = m_catalog->sendVideo(trip, big);
        // A second job waits in the queue, so closing has to deal with a waiting upload as well as
        // a running one.
        m_catalog->sendVideo(trip, big);
        QTRY_VERIFY(running->bytesDone() > 0);
        // Guards the test's own premise: had the copy already ended, closing would cut nothing and
        // the checks below would mean little.
        QVERIFY(running->bytesDone() < running->bytesTotal());
        // The folder is examined right after this, so the destructor must have stopped the copy
        // and removed its part file before it returns.
        m_catalog.reset();

        QCOMPARE(QDir(folder() + u"/media/tmp"_qs).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList());
        LocalCatalogStore check(folder());
        QVERIFY(check.open().ok());
        QStringList problems;
        QVERIFY2(check.check(&problems).ok(), qPrintable(problems.join(u'\n')));
        QList<LocalCatalogStore::Entry> entries;
        qint64 total = -1;
        QVERIFY(check.videos(trip, 0, 10, &entries, &total).ok());
        QCOMPARE(total, 0);
    }

    void removalsOfSeveral_data()
    {
        QTest::addColumn<bool>("playlists"); // else videos of the first playlist
        QTest::addColumn<QString>("trouble");
        // Two kinds of target times three kinds of trouble make six rows, named like "videos, a
        // stale id".
        for (const bool playlists : {false, true})
            for (const char *trouble : {"none", "a stale id", "a failing catalog"})
                QTest::addRow("%s, %s", playlists ? "playlists" : "videos", trouble)
                        << playlists << QString::fromLatin1(trouble);
    }

    // The reply says how many went of how many; the models show the
    // catalog as it is afterwards.
    void removalsOfSeveral()
    {
        QFETCH(bool, playlists);
        QFETCH(QString, trouble);
        for (const QString &title : {u"Trip"_qs, u"Work"_qs, u"Home"_qs})
            QCOMPARE(answerOf(m_catalog->createPlaylist(title, {})).first, CatalogReply::Done);
        QAbstractItemModel *lists = m_catalog->playlists();
        QTRY_COMPARE(lists->rowCount(), 3);
        // The newest playlist comes first, so row 0 is Home and row 2 is Trip.
        const qint64 home = value(lists, 0, "id").toLongLong();
        QAbstractItemModel *videos = m_catalog->videos(home);
        for (const QString &name : {u"one"_qs, u"two"_qs, u"three"_qs}) {
            const QString clip = m_dir->filePath(name + u".mp4"_qs);
            QVERIFY(writeFile(clip, name.toUtf8()));
            QCOMPARE(sendAndWait(home, clip), UploadJob::Done);
        }
        QTRY_COMPARE(videos->rowCount(), 3);
        // Asks for the first and last of three, leaving the middle one: Work among the playlists,
        // "two" among the videos.
        QVariantList asked = playlists ? QVariantList {home, value(lists, 2, "id")}
                                       : QVariantList {value(videos, 0, "id"), value(videos, 2, "id")};
        // An id that no row of this small catalog has; the request then counts 3, two of them
        // real.
        if (trouble == u"a stale id")
            asked.append(999999);
        // The trigger is stored in the database itself, so it also stops deletions made through
        // the catalog's own connection. It sits on the table that the row's removal deletes from.
        if (trouble == u"a failing catalog") {
            // Another connection makes every deletion fail, as a full disk would.
            QVERIFY(execElsewhere(u"CREATE TRIGGER failing BEFORE DELETE ON %1"
                                  " BEGIN SELECT RAISE(ABORT, 'held by the test'); END"_qs.arg(
                                          playlists ? u"playlists"_qs : u"entries"_qs)));
        }
        const Removal removal =
                removalOf(playlists ? m_catalog->removePlaylists(asked) : m_catalog->removeVideos(home, asked));
        QCOMPARE(removal.total, asked.size());
        if (trouble == u"none") {
            QCOMPARE(removal.outcome, CatalogReply::Done);
            QCOMPARE(removal.removed, asked.size());
            // Polled, as the model may lose its rows after the reply has finished.
            QTRY_COMPARE(playlists ? lists->rowCount() : videos->rowCount(), 1);
            if (!playlists)
                QCOMPARE(value(videos, 0, "title").toString(), u"two"_qs);
            return;
        }
        QCOMPARE(removal.removed, 0);
        // One unknown id refuses the whole request before anything goes, so even the two real ids
        // stay. A catalog that fails is told apart as Failed, with a count: "0 of 2 videos
        // removed; 2 could not be: " and then the cause.
        if (trouble == u"a stale id") {
            QCOMPARE(removal.outcome, CatalogReply::Refused);
            QVERIFY2(removal.reason.contains(u"nothing was removed"_qs), qPrintable(removal.reason));
        } else {
            QCOMPARE(removal.outcome, CatalogReply::Failed);
            QVERIFY2(removal.reason.startsWith(
                             u"0 of 2 %1 removed; 2 could not be: "_qs.arg(playlists ? u"playlists"_qs : u"videos"_qs)),
                     qPrintable(removal.reason));
        }
        // Both lists are checked in either case, since removing playlists must not have touched
        // the videos, nor the other way round.
        QCOMPARE(lists->rowCount(), 3);
        QCOMPARE(videos->rowCount(), 3);
    }

    // Screens pass a JS array of ids; one that is not an id refuses the lot.
    void scriptsRemoveSeveralWithAnArray()
    {
        QCOMPARE(answerOf(m_catalog->createPlaylist(u"Trip"_qs, {})).first, CatalogReply::Done);
        QTRY_COMPARE(m_catalog->playlists()->rowCount(), 1);
        const qint64 trip = value(m_catalog->playlists(), 0, "id").toLongLong();
        QAbstractItemModel *videos = m_catalog->videos(trip);
        for (const QString &name : {u"one"_qs, u"two"_qs, u"three"_qs}) {
            const QString clip = m_dir->filePath(name + u".mp4"_qs);
            QVERIFY(writeFile(clip, name.toUtf8()));
            QCOMPARE(sendAndWait(trip, clip), UploadJob::Done);
        }
        QTRY_COMPARE(videos->rowCount(), 3);
        QJSEngine engine;
        // Must come before newQObject: an object without a parent or a stated owner would become
        // the engine's to delete, and m_catalog deletes it already.
        QJSEngine::setObjectOwnership(m_catalog.get(), QJSEngine::CppOwnership);
        engine.globalObject().setProperty(u"catalog"_qs, engine.newQObject(m_catalog.get()));
        const auto ask = [&](const QString &ids) {
            // Pastes the ids in as source text, giving for instance catalog.removeVideos(1, [4,
            // "6", 4]), so the array is converted just as it is for a screen's script.
            const QJSValue reply = engine.evaluate(u"catalog.removeVideos(%1, %2)"_qs.arg(trip).arg(ids));
            return removalOf(qobject_cast<CatalogReply *>(reply.toQObject()));
        };
        const QString first = value(videos, 0, "id").toString();
        const QString last = value(videos, 2, "id").toString();
        // The first id is valid, yet "x" beside it refuses both.
        const Removal refused = ask(u"[%1, \"x\"]"_qs.arg(first));
        QCOMPARE(refused.outcome, CatalogReply::Refused);
        QCOMPARE(refused.reason, u"Entry ids are positive whole numbers."_qs);
        // Numbers, a number's text, and one given twice.
        const Removal done = ask(u"[%1, \"%2\", %1]"_qs.arg(first, last));
        QCOMPARE(done.outcome, CatalogReply::Done);
        // Three elements but two distinct ids: the repeated one counts once.
        QCOMPARE(done.total, 2);
        QTRY_COMPARE(videos->rowCount(), 1);
        QCOMPARE(value(videos, 0, "title").toString(), u"two"_qs);
    }

    void removingAPlaylistCancelsItsUploads_data()
    {
        // There is no row with both columns true, because the branch for another program does not
        // look at withAnother.
        QTest::addColumn<bool>("inAnotherProgram");
        QTest::addColumn<bool>("withAnother"); // removed at once with another playlist
        QTest::newRow("in the app") << false << false;
        QTest::newRow("in the app, with another") << false << true;
        QTest::newRow("in another program") << true << false;
    }

    // Removing a playlist, here or in another program, calls off the sends
    // to it, running or waiting, with a reason; a send to another playlist
    // goes on.
    void removingAPlaylistCancelsItsUploads()
    {
        QFETCH(bool, inAnotherProgram);
        QFETCH(bool, withAnother);
        QCOMPARE(answerOf(m_catalog->createPlaylist(u"Spare"_qs, {})).first, CatalogReply::Done);
        QCOMPARE(answerOf(m_catalog->createPlaylist(u"Trip"_qs, {})).first, CatalogReply::Done);
        QCOMPARE(answerOf(m_catalog->createPlaylist(u"Work"_qs, {})).first, CatalogReply::Done);
        QTRY_COMPARE(m_catalog->playlists()->rowCount(), 3);
        // Newest first: Work, Trip, Spare, the reverse of the order they were created in.
        const qint64 work = value(m_catalog->playlists(), 0, "id").toLongLong();
        const qint64 trip = value(m_catalog->playlists(), 1, "id").toLongLong();
        const qint64 spare = value(m_catalog->playlists(), 2, "id").toLongLong();
        const QString big = m_dir->filePath(u"big.mp4"_qs);
        QVERIFY(writeFile(big, QByteArray(96 * 1024 * 1024, 'b')));
        const QString small = m_dir->filePath(u"small.mp4"_qs);
        QVERIFY(writeFile(small, "small"));

        UploadJob *running = m_catalog->sendVideo(trip, big);
        UploadJob *queued = m_catalog->sendVideo(trip, small);
        // Queued behind both sends to Trip, so it gets its turn only once those have ended.
        UploadJob *other = m_catalog->sendVideo(work, small);
        QTRY_VERIFY(running->bytesDone() > 0);
        if (inAnotherProgram) {
            // The catalog learns of this removal only by noticing the other store's commit, so
            // this branch checks no state at once and leaves it to the polling below.
            LocalCatalogStore tool(folder());
            QVERIFY(tool.open().ok());
            QVERIFY(tool.removePlaylist(trip).ok());
        } else {
            QCOMPARE(answerOf(withAnother ? m_catalog->removePlaylists({spare, trip}) : m_catalog->removePlaylist(trip))
                             .first,
                     CatalogReply::Done);
            // Called off at once: the waiting one does not wait for its
            // turn. (Whether the running one is caught mid-copy depends on
            // the disk's speed; either way it ends as cancelled below.)
            QCOMPARE(queued->state(), UploadJob::Cancelled);
        }
        for (UploadJob *job : {running, queued}) {
            QTRY_VERIFY(job->isOver());
            QCOMPARE(job->state(), UploadJob::Cancelled);
            // The reason tells these from jobs cancelled by hand, which end with "Cancelled.".
            QCOMPARE(job->reason(), u"The playlist was removed."_qs);
        }
        QTRY_VERIFY(other->isOver());
        QCOMPARE(other->state(), UploadJob::Done);
    }

    void aDamagedCatalogIsAProblemUntilItIsMended()
    {
        // Closed first, so that the file is not overwritten underneath an open database.
        m_catalog.reset();
        const QString path = folder() + u"/catalog.sqlite"_qs;
        const QByteArray good = fileBytes(path);
        QVERIFY(writeFile(path, "not a database"));
        // Has to be set before the catalog is built. QtTest also fails the test if the announced
        // warning never comes.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"cannot be used"_qs));
        m_catalog = std::make_unique<LocalCatalog>(folder(), fakeProbe());
        QTRY_VERIFY(m_catalog->problem().contains(QDir::toNativeSeparators(path)));
        // Failed and not Refused: the request itself was fine, the catalog could not carry it out.
        QCOMPARE(answerOf(m_catalog->createPlaylist(u"A"_qs, {})).first, CatalogReply::Failed);
        // Neither opening nor the failed request may overwrite the damaged file, as its owner
        // might still recover it.
        QCOMPARE(fileBytes(path), QByteArray("not a database"));

        QVERIFY(writeFile(path, good));
        // The same catalog object opens the mended file; an empty problem means it is usable
        // again.
        m_catalog->retry();
        QTRY_COMPARE(m_catalog->problem(), QString());
        QCOMPARE(answerOf(m_catalog->createPlaylist(u"A"_qs, {})).first, CatalogReply::Done);
    }
};

// Runs with a QCoreApplication: the waits and signals need an event loop, but no display.
QTEST_GUILESS_MAIN(TestLocalCatalog)
#include "tst_local_catalog.moc"
