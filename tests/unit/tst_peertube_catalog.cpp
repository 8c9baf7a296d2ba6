/*
 * Drives a PeerTubeCatalog end to end against a local test server and compares what its models,
 * replies and upload jobs report with what the server then holds. One sign-in in initTestCase
 * gives the session that most tests share, while init resets the server and renews the probe
 * control before each test function and data row. A test seeds playlists, queues faults under
 * /test/faults, builds a catalog, acts on it and reads the server's state and its log of upload
 * requests. Replies and jobs finish through the event loop, so results are awaited with signal
 * spies or QTRY macros. Restarts are played by destroying one catalog and building another on the
 * same journal file.
 */
#include "log_capture.h"
#include "peertube_test_server.h"
#include "platform/peertube/peertube_catalog.h"
#include "platform/peertube/peertube_sign_in_provider.h"
#include "test_files.h"

#include <QCryptographicHash>
#include <QImage>
#include <QJsonArray>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSet>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

// Values copied out of a CatalogReply, so that a test can compare them after the reply is gone.
// Pending is the starting outcome and stays when no finished signal arrives, which makes a timeout
// fail the comparison that follows instead of passing as a result.
struct Answer {
    CatalogReply::Outcome outcome = CatalogReply::Pending;
    QString reason;
    qint64 id = 0;
};

// Read as the reply finishes: it deletes itself soon after.
Answer answerOf(CatalogReply *reply)
{
    // The copy is made inside the finished handler because the reply may no longer exist once
    // control is back in the test. The handler has to be connected before the wait starts the
    // event loop. A reply that finished before it was handed over would go unnoticed, so refusals
    // decided locally, such as an empty title, also have to arrive by way of the event loop.
    Answer answer;
    QObject::connect(reply, &CatalogReply::finished, reply, [&answer, reply] {
        answer = {reply->outcome(), reply->reason(), reply->id()};
    });
    // The spy's wait runs the event loop, which is what lets the network answers and the handler
    // above be processed. It gives up after 20 seconds and the answer then keeps its Pending
    // outcome.
    QSignalSpy(reply, &CatalogReply::finished).wait(20000);
    return answer;
}

// The catalog hands its models out as QAbstractItemModel; the tests need count, get, loaded and
// fetchMore's companions from the paged class. The cast gives null for another model type.
PagedListModel *paged(QAbstractItemModel *model)
{
    return qobject_cast<PagedListModel *>(model);
}

// Reads one role by its name through get(), so a test depends on the names the rows offer and not
// on role numbers. A role that the row lacks gives an invalid QVariant, which compares as an empty
// string, zero or false after conversion.
QVariant roleOf(QAbstractItemModel *model, int row, const QByteArray &role)
{
    return paged(model)->get(row).value(QString::fromLatin1(role));
}

// Builds the smallest playlist that the seeding request takes here. Tests add further keys to the
// returned object, such as type, owner or thumbnail, before they seed it. updatedAt matters
// wherever a test looks at the order of the list, as the newest change comes first.
QJsonObject playlistSeed(const QString &title, const QString &updatedAt, const QJsonArray &elements = {})
{
    return {{u"displayName"_qs, title}, {u"updatedAt"_qs, updatedAt}, {u"elements"_qs, elements}};
}

// Random content makes a digest meaningful: a chunk stored twice, left out or put at the wrong
// offset would change the SHA-256 of the whole. It also gives two files of one test different
// digests, which lets a test tell by digest which playlist a file went to.
QByteArray randomBytes(qint64 size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // The generator writes whole 32-bit words, so the byte count is divided by four: 5000 bytes
    // are 1250 words, 4096 bytes are 1024.
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), size / 4);
    return bytes;
}

// What the tests' video checks share: a gate each check passes through
// (open unless a test shuts it) and how many checks there were.
struct ProbeControl {
    // Starts with 2^30 permits, far more than the checks of a test take, so that tryAcquire passes
    // at once until shutChecks has taken the permits away.
    QSemaphore gate {1 << 30};
    // Atomic because it is raised by whichever thread runs the check while the test's thread polls
    // it.
    QAtomicInt checks;
};

// Takes every file but those named "unplayable…", so that tests can show
// both what the player refuses before anything is sent and what the
// instance itself refuses.
class ScriptedVideoProbe : public VideoProbe {
public:
    // Keeps a share of the control, so a probe that is still at work when init puts a new control
    // in place goes on using the one it was created with.
    explicit ScriptedVideoProbe(std::shared_ptr<ProbeControl> control) : m_control(std::move(control)) { }

    // Counts first, then waits at the gate, then decides by the file's name alone; the content is
    // never opened. The check must not run on the test's own thread when the gate is shut, since
    // that thread is the one that has to release it.
    bool probe(const QString &file, VideoFacts *facts, QString *problem) override
    {
        // Counted before the gate and not after it: a test that sees the count reach 1 knows that
        // a check has begun and is held up, which is the moment it wants to cancel or sign out in.
        m_control->checks.ref();
        // The wait is bounded so that a test which returns early with the gate still shut does not
        // leave a check hanging for good. After 30 seconds the check fails with a reason that
        // names the cause.
        if (!m_control->gate.tryAcquire(1, 30000)) {
            *problem = u"the test kept the gate shut"_qs;
            return false;
        }
        if (QFileInfo(file).fileName().startsWith(u"unplayable"_qs)) {
            *problem = u"%1 is not a video the player can show"_qs.arg(QFileInfo(file).fileName());
            return false;
        }
        // A passing check has to fill in the facts; one second is enough as no test here compares
        // the duration of a sent video.
        facts->durationMs = 1000;
        return true;
    }

private:
    std::shared_ptr<ProbeControl> m_control;
};

// Lower-case hex, the form in which the server's state gives a video's sha256, so the two compare
// as plain strings.
QString sha256Of(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

} // namespace

// The PeerTube catalog against the PeerTube-compatible test server, over
// plain HTTP on loopback, signed in as an administrator whose account has
// the channels "admin_channel" (id 1) and "news" (id 11).
class TestPeerTubeCatalog : public QObject {
    Q_OBJECT

private:
    // Held from initTestCase to cleanupTestCase, so that it covers the sign-in and the traffic of
    // every test between them.
    std::unique_ptr<LogCapture> m_log;
    PeerTubeTestServer m_server;
    // Shared by the provider and by the catalogs from catalogWith: the provider's sign-in puts the
    // tokens into it and the catalogs send their requests with them. Tests that sign in or out
    // themselves make a session of their own so as not to disturb this one.
    std::shared_ptr<PeerTubeSession> m_session;
    std::unique_ptr<PeerTubeSignInProvider> m_provider;
    // One directory for the whole run, removed with the test object. Two tests that use the same
    // file name use the same path.
    QTemporaryDir m_dir;
    // The access token as the sign-in gave it, kept to search the log and the journals for it: it
    // must turn up in neither.
    QString m_token;
    int m_journals = 0; // each test run gets a journal of its own
    // The control of the current test. init replaces it, and probeFactory hands the one in place
    // at that time to the catalog being built.
    std::shared_ptr<ProbeControl> m_probes;

    // parallel: uploads sent at once; tests that hold jobs in the queue take one.
    std::unique_ptr<PeerTubeCatalog> catalogWith(const PeerTubeSettings &settings = {}, const QString &journal = {},
                                                 int parallel = PeerTubeCatalog::defaultParallelUploads)
    {
        // The factory is taken from m_probes at this point, and a journal that holds entries
        // already shows them as jobs when this returns: tests count the rows of uploads() straight
        // after the call. An empty path, the default, is for tests that look at no journal.
        auto catalog = std::make_unique<PeerTubeCatalog>(m_session, settings, probeFactory(), journal);
        catalog->setParallelUploads(parallel);
        return catalog;
    }

    VideoProbeFactory probeFactory() const
    {
        // Captures a copy of the shared pointer and not the test object, so the factory stays tied
        // to one control. Each call makes a new probe, and all of them count and wait on that same
        // control.
        return [control = m_probes] { return std::make_unique<ScriptedVideoProbe>(control); };
    }

    // Shuts the checks' gate; each release() lets one check through.
    QSemaphore &shutChecks()
    {
        // Takes every permit there is at once, 2^30 on a fresh control, which leaves none. Call it
        // before the upload is queued; a check that has passed the gate already is not held back.
        m_probes->gate.acquire(m_probes->gate.available());
        return m_probes->gate;
    }

    // Seeds the admin's playlists; gives their ids.
    QList<qint64> seed(const QJsonArray &playlists)
    {
        // The ids come back in the order of the seeds, which the tests rely on: ids.first() is the
        // first playlist given and ids.last() the last.
        QList<qint64> ids;
        for (const QJsonValue &id :
             m_server.post(u"/test/seed"_qs, {{u"playlists"_qs, playlists}}).value(u"ids"_qs).toArray())
            ids.append(qint64(id.toDouble()));
        return ids;
    }

    // Fetches the whole state from the server at each call, so it shows the playlist as it is now
    // and not as a catalog remembers it. An unknown id gives an empty object, which is how tests
    // see that a playlist is gone.
    QJsonObject serverPlaylist(qint64 id)
    {
        for (const QJsonValue &playlist : m_server.state().value(u"playlists"_qs).toArray()) {
            if (qint64(playlist[u"id"_qs].toDouble()) == id)
                return playlist.toObject();
        }
        return {};
    }

    // Looks a video up by its own id. A playlist's elements carry two ids, the element's own under
    // "id" and the video's under "videoId"; this one takes the latter.
    QJsonObject serverVideo(qint64 id)
    {
        for (const QJsonValue &video : m_server.state().value(u"videos"_qs).toArray()) {
            if (qint64(video[u"id"_qs].toDouble()) == id)
                return video.toObject();
        }
        return {};
    }

    // The upload requests the server received, in order, with fields such as method, range, status
    // and uploadId. The reset in init has to empty it, as some tests count from zero. Each call
    // fetches it again, so a test that walks it by index takes one copy first.
    QJsonArray uploadLog() { return m_server.state().value(u"uploads"_qs).toArray(); }

    // Gives a plain path; tests pass it to sendVideo as it is or turn it into a file URL, and the
    // catalog takes both.
    QString videoFile(const QString &name, qint64 size)
    {
        const QString path = m_dir.filePath(name);
        writeFile(path, randomBytes(size));
        return path;
    }

    // Waits for a job to end; gives its final state.
    static UploadJob::State finished(UploadJob *job)
    {
        // A job that is over already will not signal again, so waiting for it would run into the
        // full 60 seconds. This is the case for a job cancelled before it started. After a timeout
        // the state as it stands is returned, and the caller's comparison fails on it.
        if (!job->isOver())
            QSignalSpy(job, &UploadJob::finished).wait(60000);
        return job->state();
    }

private slots:
    void initTestCase()
    {
        // The capture is set up before the log categories are opened and before the sign-in, so
        // that whatever is logged about the password and the tokens is in it.
        m_log = std::make_unique<LogCapture>();
        QLoggingCategory::setFilterRules(u"quorvell.*=true"_qs);
        // A failed check in initTestCase makes Qt Test skip all test functions, so without the
        // server the run ends here with this one message.
        QVERIFY2(m_server.start(false), "Node.js and the pinned packages (scripts/setup)");
        m_session = std::make_shared<PeerTubeSession>(m_server.instance());
        m_provider = std::make_unique<PeerTubeSignInProvider>(m_session);
        // The sign-in fills the shared session. The catalogs made later rely on it and are never
        // given a token directly.
        SignInReply *reply = m_provider->signIn(u"admin"_qs, u"correct horse"_qs);
        QSignalSpy(reply, &SignInReply::finished).wait(20000);
        QCOMPARE(reply->outcome(), SignInReply::Accepted);
        m_token = reply->token();
    }

    void init()
    {
        // Qt Test calls this before every data row too, so rows do not see each other's playlists,
        // faults or request log.
        m_server.post(u"/test/reset"_qs);
        // A new control gives an open gate and a count of zero, whatever the test before did with
        // its own.
        m_probes = std::make_shared<ProbeControl>();
    }

    void cleanupTestCase()
    {
        // Stopping the server first lets what it causes to be logged at the end still be captured.
        // The text is then copied and the capture ended before the checks, since a failing QVERIFY
        // returns from the function at once.
        m_server.stop();
        const QString log = m_log->text();
        m_log.reset();
        // The next check would say nothing without a token to look for. A sign-in that left none
        // has to show as a failure of its own.
        QVERIFY(!m_token.isEmpty());
        QVERIFY(!log.contains(m_token));
        QVERIFY(!log.contains(u"correct horse"_qs));
        QVERIFY(!log.contains(u"local-client-secret"_qs));
    }

    void playlistsArePagedNewestChangeFirst()
    {
        // 250 regular playlists changed a minute apart, in no order, beside
        // a watch-later list and someone else's playlist, which are not shown.
        QJsonArray seeds;
        for (int i = 0; i < 250; ++i) {
            // 47 and 250 have no common factor, so i * 47 mod 250 takes every value from 0 to 249
            // once, in a scattered order: 0, 47, 94, and at i = 6 it is 282 - 250 = 32. A list in
            // order of seeding would therefore not pass for one sorted by change.
            const int minute = (i * 47) % 250;
            seeds.append(playlistSeed(
                    u"Playlist %1"_qs.arg(minute),
                    QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC).addSecs(minute * 60).toString(Qt::ISODate)));
        }
        // Both playlists that must stay hidden are dated 2027, later than all others. If one of
        // them were listed it would take row 0, where the title is checked, and push the count
        // past 251.
        QJsonObject watchLater = playlistSeed(u"Watch later"_qs, u"2027-01-01T00:00:00Z"_qs);
        watchLater.insert(u"type"_qs, 2);
        QJsonObject others = playlistSeed(u"Not mine"_qs, u"2027-01-01T00:00:00Z"_qs);
        others.insert(u"owner"_qs, u"moderator"_qs);
        // The oldest of all, so it comes last, at row 250. Its second element is a deleted video,
        // and still counts as one of the two videos.
        QJsonObject pictured = playlistSeed(u"Pictured"_qs, u"2025-01-01T00:00:00Z"_qs,
                                            {QJsonObject {{u"name"_qs, u"a"_qs}}, QJsonObject {{u"type"_qs, 1}}});
        pictured.insert(u"thumbnail"_qs, true);
        seeds.append(watchLater);
        seeds.append(others);
        seeds.append(pictured);
        const QList<qint64> ids = seed(seeds);

        const auto catalog = catalogWith();
        PagedListModel *playlists = paged(catalog->playlists());
        QTRY_VERIFY_WITH_TIMEOUT(playlists->loaded(), 20000);
        QCOMPARE(playlists->count(), 100);
        QCOMPARE(roleOf(playlists, 0, "title"), u"Playlist 249"_qs);
        // 250 regular playlists and the pictured one make 251 rows: the first page shows 100, the
        // next brings 200 and the last adds the remaining 51. canFetchMore is asked before each
        // fetch, as a view would do, and must say no after the last.
        for (const int pageEnd : {200, 251}) {
            QVERIFY(playlists->canFetchMore({}));
            playlists->fetchMore({});
            QTRY_COMPARE_WITH_TIMEOUT(playlists->count(), pageEnd, 20000);
        }
        QVERIFY(!playlists->canFetchMore({}));
        // Strictly greater, not merely in order: the seeded times all differ, so two equal
        // neighbours would mean a row was listed twice, as happens when pages overlap.
        for (int row = 1; row < playlists->count(); ++row)
            QVERIFY(roleOf(playlists, row - 1, "changed").toDateTime()
                    > roleOf(playlists, row, "changed").toDateTime());

        const QVariantMap last = playlists->get(250);
        QCOMPARE(last.value(u"title"_qs), u"Pictured"_qs);
        QCOMPARE(last.value(u"id"_qs).toLongLong(), ids.last());
        QCOMPARE(last.value(u"videoCount"_qs).toLongLong(), 2);
        QCOMPARE(last.value(u"subtitle"_qs).toString(), u"2 videos"_qs);
        QCOMPARE(roleOf(playlists, 0, "subtitle"), QString()); // shown as "No videos yet"
        // The path is put together from the instance's address and the playlist's uuid, read from
        // the server because it is not known beforehand. Playlists without a picture must give an
        // empty string, which the next check looks at.
        QCOMPARE(last.value(u"thumbnail"_qs).toString(),
                 m_server.instance().toString() + u"/lazy-static/thumbnails/"_qs
                         + serverPlaylist(ids.last()).value(u"uuid"_qs).toString() + u".jpg"_qs);
        QCOMPARE(roleOf(playlists, 0, "thumbnail"), QString());

        // A change loads every row shown again, more than one request gives.
        QCOMPARE(answerOf(catalog->removePlaylist(ids.first())).outcome, CatalogReply::Done);
        QTRY_COMPARE_WITH_TIMEOUT(playlists->count(), 250, 20000);
        QCOMPARE(roleOf(playlists, 249, "title"), u"Pictured"_qs);
    }

    // The sign-in has just read who is signed in: the catalog's first page
    // takes the account from there instead of asking the instance again;
    // a later reload asks, as someone else may be signed in by then.
    void theSignInsAccountAnswerServesTheFirstPage()
    {
        seed({playlistSeed(u"Evening"_qs, u"2026-01-01T00:00:00Z"_qs)});
        // The shared session signed in long before this test, so its account answer cannot show
        // what is meant here. A new session, with the catalog built on it before the sign-in,
        // gives the order that the application's start has.
        auto session = std::make_shared<PeerTubeSession>(m_server.instance());
        PeerTubeCatalog catalog(session, {}, probeFactory(), {});
        PeerTubeSignInProvider provider(session);
        SignInReply *reply = provider.signIn(u"admin"_qs, u"correct horse"_qs);
        QSignalSpy(reply, &SignInReply::finished).wait(20000);
        QCOMPARE(reply->outcome(), SignInReply::Accepted);
        QAbstractItemModel *playlists = catalog.playlists();
        QTRY_COMPARE(playlists->rowCount(), 1);
        // Exactly one question for the account so far, the one the sign-in asked: a catalog that
        // asked for itself would make it two.
        QCOMPARE(m_server.state().value(u"accountAsks"_qs).toInt(), 1);
        // Creating a playlist makes the list reload by itself. That reload asks for the account
        // once more, which brings the count from 1 to 2 and no further.
        QCOMPARE(answerOf(catalog.createPlaylist(u"Morning"_qs, {})).outcome, CatalogReply::Done);
        QTRY_COMPARE(playlists->rowCount(), 2);
        QCOMPARE(m_server.state().value(u"accountAsks"_qs).toInt(), 2);
        session->revoke(session->accessToken());
    }

    void elementsShowUnavailableVideos()
    {
        // The elements without a type are ordinary ones; types 1, 2 and 3 stand for a deleted, a
        // private and an otherwise unavailable video, as the titles below show. They sit between
        // two ordinary elements, so a row that was dropped would shift the last one.
        const QJsonArray elements {QJsonObject {{u"name"_qs, u"First"_qs}, {u"duration"_qs, 3}},
                                   QJsonObject {{u"type"_qs, 1}}, QJsonObject {{u"type"_qs, 2}},
                                   QJsonObject {{u"type"_qs, 3}}, QJsonObject {{u"name"_qs, u"Last"_qs}}};
        const qint64 id = seed({playlistSeed(u"Mixed"_qs, u"2026-01-01T00:00:00Z"_qs, elements)}).first();
        const auto catalog = catalogWith();
        QAbstractItemModel *videos = catalog->videos(id);
        QTRY_COMPARE_WITH_TIMEOUT(paged(videos)->count(), 5, 20000);
        const QStringList titles {u"First"_qs, u"Deleted video"_qs, u"Private video"_qs, u"Unavailable video"_qs,
                                  u"Last"_qs};
        const QJsonArray held = serverPlaylist(id).value(u"elements"_qs).toArray();
        for (int row = 0; row < 5; ++row) {
            QCOMPARE(roleOf(videos, row, "title").toString(), titles.at(row));
            QCOMPARE(roleOf(videos, row, "unavailable").toBool(), row >= 1 && row <= 3);
            // The id of a row is the element's and not the video's. This is what removeVideo and
            // moveVideo are given, and it exists even where the video itself is gone.
            QCOMPARE(roleOf(videos, row, "id").toLongLong(), qint64(held.at(row)[u"id"_qs].toDouble()));
            QCOMPARE(roleOf(videos, row, "playlistId").toLongLong(), id);
            QCOMPARE(roleOf(videos, row, "file").toString(), QString());
        }
        // The instance gives seconds and the row milliseconds: 3 becomes 3000.
        QCOMPARE(roleOf(videos, 0, "durationMs").toLongLong(), 3000);
        // A video's thumbnails[] wins over its thumbnailPath.
        QVERIFY(roleOf(videos, 0, "thumbnail").toString().startsWith(u"https://files.example/"_qs));
        QCOMPARE(roleOf(videos, 1, "thumbnail").toString(), QString());
    }

    void latestVideosAreTheFiveNewest()
    {
        // Seven videos, one a day, of which the list has room for five: rows 0 to 4 must be Day 7,
        // 6, 5, 4 and 3. They are seeded oldest first, so the order has to come from createdAt.
        // Unlike the other lists this one ends there and offers no more to fetch.
        QJsonArray elements;
        for (int day = 1; day <= 7; ++day) {
            elements.append(QJsonObject {{u"name"_qs, u"Day %1"_qs.arg(day)},
                                         {u"createdAt"_qs, u"2026-03-0%1T00:00:00Z"_qs.arg(day)}});
        }
        seed({playlistSeed(u"Week"_qs, u"2026-03-08T00:00:00Z"_qs, elements)});
        const auto catalog = catalogWith();
        PagedListModel *latest = paged(catalog->latestVideos());
        QTRY_COMPARE_WITH_TIMEOUT(latest->count(), 5, 20000);
        for (int row = 0; row < 5; ++row)
            QCOMPARE(roleOf(latest, row, "title").toString(), u"Day %1"_qs.arg(7 - row));
        QVERIFY(!latest->canFetchMore({}));
    }

    // Only a published live counts as on the air; lives waiting for their
    // stream or ended do not.
    void liveIsOnAirWhileOneIsPublished_data()
    {
        QTest::addColumn<QList<int>>("liveStates"); // one live per state
        QTest::addColumn<CatalogService::Live>("live");
        QTest::newRow("no live at all") << QList<int> {} << CatalogService::OffAir;
        QTest::newRow("waiting and ended") << QList<int> {4, 5} << CatalogService::OffAir;
        QTest::newRow("one published") << QList<int> {5, 1} << CatalogService::OnAir;
    }

    void liveIsOnAirWhileOneIsPublished()
    {
        QFETCH(QList<int>, liveStates);
        QFETCH(CatalogService::Live, live);
        // A recording is there in each row, so that having videos at all is not mistaken for
        // having a live.
        QJsonArray elements {QJsonObject {{u"name"_qs, u"A recording"_qs}}};
        for (int state : liveStates)
            elements.append(
                    QJsonObject {{u"name"_qs, u"Live %1"_qs.arg(state)}, {u"isLive"_qs, true}, {u"state"_qs, state}});
        seed({playlistSeed(u"Lives"_qs, u"2026-03-08T00:00:00Z"_qs, elements)});
        const auto catalog = catalogWith();
        // NoLives is the state before the first check. Since both expected values differ from it,
        // the wait below can end only when the check has been answered, which matters for the rows
        // that expect OffAir.
        QCOMPARE(catalog->live(), CatalogService::NoLives);
        catalog->checkLive();
        QTRY_COMPARE_WITH_TIMEOUT(catalog->live(), live, 20000);
    }

    void createPlaylist_data()
    {
        QTest::addColumn<PeerTubePrivacy>("privacy");
        QTest::addColumn<QString>("channel");
        QTest::addColumn<QString>("title");
        QTest::addColumn<CatalogReply::Outcome>("outcome");
        QTest::addColumn<int>("channelId"); // on the instance; 0 for none
        QTest::addColumn<QString>("reason");

        // Stands for no configured channel, for no reason and thus also for success. A public
        // playlist without a configured channel goes into the account's first one, while a private
        // one is kept outside any.
        const QString none;
        QTest::newRow("private, outside any channel")
                << PeerTubePrivacy::Private << none << u"  Mine  "_qs << CatalogReply::Done << 0 << none;
        QTest::newRow("public, in the first channel")
                << PeerTubePrivacy::Public << none << u"Ours"_qs << CatalogReply::Done << 1 << none;
        QTest::newRow("unlisted, in the configured channel")
                << PeerTubePrivacy::Unlisted << u"news"_qs << u"News"_qs << CatalogReply::Done << 11 << none;
        QTest::newRow("public, in a channel the account lacks")
                << PeerTubePrivacy::Public << u"sports"_qs << u"Goals"_qs << CatalogReply::Refused << 0
                << u"The account has no channel named \"sports\"."_qs;
        QTest::newRow("no title") << PeerTubePrivacy::Private << none << u"   "_qs << CatalogReply::Refused << 0
                                  << u"A playlist needs a title."_qs;
    }

    void createPlaylist()
    {
        QFETCH(PeerTubePrivacy, privacy);
        QFETCH(QString, channel);
        QFETCH(QString, title);
        QFETCH(CatalogReply::Outcome, outcome);
        QFETCH(int, channelId);
        QFETCH(QString, reason);
        // Privacy and channel come from the settings the catalog is built with; createPlaylist
        // itself takes just the title and the picture.
        PeerTubeSettings settings;
        settings.playlistPrivacy = privacy;
        settings.channel = channel;
        const auto catalog = catalogWith(settings);
        PagedListModel *playlists = paged(catalog->playlists());
        // The empty list has to be loaded before the playlist is made. Otherwise the first load
        // alone could bring the new row, and the check at the end would not show that creating one
        // makes the list reload.
        QTRY_VERIFY_WITH_TIMEOUT(playlists->loaded(), 20000);

        const Answer answer = answerOf(catalog->createPlaylist(title, QString()));
        QCOMPARE(answer.outcome, outcome);
        QCOMPARE(answer.reason, reason);
        // A refusal must leave nothing behind on the instance, whether it was decided locally, as
        // for the blank title, or after looking at the account's channels.
        if (outcome != CatalogReply::Done) {
            QVERIFY(m_server.state().value(u"playlists"_qs).toArray().isEmpty());
            return;
        }
        const QJsonObject made = serverPlaylist(answer.id);
        QCOMPARE(made.value(u"displayName"_qs).toString(), title.trimmed());
        // The privacy values of the enum are the numbers the instance uses, so they go over the
        // wire and compare without a table. Changing their order would change what is sent.
        QCOMPARE(made.value(u"privacy"_qs)[u"id"_qs].toInt(), int(privacy));
        // Reading an id from a missing channel gives 0 in Qt's JSON classes, so 0 stands for no
        // channel without a branch of its own.
        QCOMPARE(made.value(u"videoChannel"_qs)[u"id"_qs].toInt(), channelId);
        QCOMPARE(made.value(u"thumbnailSize"_qs).toInt(), 0);
        // The list shows it without being asked to.
        QTRY_COMPARE_WITH_TIMEOUT(playlists->count(), 1, 20000);
        QCOMPARE(roleOf(playlists, 0, "id").toLongLong(), answer.id);
    }

    void createPlaylistSendsTheThumbnailAsJpeg()
    {
        // Noise does not compress: as PNG this is far over what the instance takes.
        QImage noise(2400, 1800, QImage::Format_RGB32);
        // The fixed seed gives the same picture in each run, so its file size does not vary.
        QRandomGenerator random(7);
        for (int y = 0; y < noise.height(); ++y) {
            auto *line = reinterpret_cast<quint32 *>(noise.scanLine(y));
            for (int x = 0; x < noise.width(); ++x)
                line[x] = random.generate() | 0xff000000;
        }
        const QString picture = m_dir.filePath(u"noise.png"_qs);
        QVERIFY(noise.save(picture));
        // Guards the test's own premise: if the PNG were small already, the limit checked below
        // would prove nothing about scaling and recoding.
        QVERIFY(QFileInfo(picture).size() > 8'000'000);

        const auto catalog = catalogWith();
        const Answer answer = answerOf(catalog->createPlaylist(u"Noisy"_qs, QUrl::fromLocalFile(picture).toString()));
        QCOMPARE(answer.outcome, CatalogReply::Done);
        const QJsonObject made = serverPlaylist(answer.id);
        QCOMPARE(made.value(u"thumbnailType"_qs).toString(), u"image/jpeg"_qs);
        QVERIFY(made.value(u"thumbnailSize"_qs).toInt() < PeerTubeCatalog::maxThumbnailBytes);

        QNetworkAccessManager network;
        // Fetches the picture back from the instance by the path it gave, resolved against the
        // instance's address, to look at the stored bytes and not just at the type that was
        // declared for them.
        QNetworkReply *reply = network.get(
                QNetworkRequest(m_server.instance().resolved(QUrl(made.value(u"thumbnailPath"_qs).toString()))));
        QVERIFY(QSignalSpy(reply, &QNetworkReply::finished).wait(10000));
        // The format is named, so bytes of another kind give a null image whose size does not
        // match.
        const QImage sent = QImage::fromData(reply->readAll(), "JPEG");
        reply->deleteLater();
        QCOMPARE(sent.size(), QSize(640, 480));

        // Given as a plain path, where the picture above was a file URL: both forms are taken. A
        // picture that cannot be read refuses the whole request and names the file, so the user
        // knows which one to change.
        const Answer broken = answerOf(
                catalog->createPlaylist(u"Broken"_qs, QStringLiteral(QUORVELL_FIXTURES_DIR "/pictures/broken.png")));
        QCOMPARE(broken.outcome, CatalogReply::Refused);
        QVERIFY2(broken.reason.contains(u"broken.png"_qs), qPrintable(broken.reason));
    }

    void removals()
    {
        const QJsonArray elements {QJsonObject {{u"name"_qs, u"Keep"_qs}}, QJsonObject {{u"name"_qs, u"Drop"_qs}}};
        // "Two" is dated a day before "Gone" and so starts in row 1. Removing one of its videos
        // makes it the last changed, which moves it to row 0.
        const QList<qint64> ids = seed({playlistSeed(u"Two"_qs, u"2026-01-01T00:00:00Z"_qs, elements),
                                        playlistSeed(u"Gone"_qs, u"2026-01-02T00:00:00Z"_qs)});
        const auto catalog = catalogWith();
        PagedListModel *playlists = paged(catalog->playlists());
        // Both models are held during the removals: each removal has to bring every list it
        // affects up to date, not just the one it was asked from.
        PagedListModel *videos = paged(catalog->videos(ids.first()));
        QTRY_COMPARE_WITH_TIMEOUT(playlists->count(), 2, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(videos->count(), 2, 20000);

        const qint64 entry = roleOf(videos, 1, "id").toLongLong();
        QCOMPARE(answerOf(catalog->removeVideo(ids.first(), entry)).outcome, CatalogReply::Done);
        QTRY_COMPARE_WITH_TIMEOUT(videos->count(), 1, 20000);
        QCOMPARE(roleOf(videos, 0, "title").toString(), u"Keep"_qs);
        // Its playlist changed last now, and counts one video.
        QTRY_COMPARE_WITH_TIMEOUT(roleOf(playlists, 0, "videoCount").toLongLong(), 1, 20000);
        QCOMPARE(roleOf(playlists, 0, "id").toLongLong(), ids.first());

        QCOMPARE(answerOf(catalog->removePlaylist(ids.last())).outcome, CatalogReply::Done);
        QTRY_COMPARE_WITH_TIMEOUT(playlists->count(), 1, 20000);
        QVERIFY(serverPlaylist(ids.last()).isEmpty());
    }

    void removalsOfSeveral_data()
    {
        QTest::addColumn<bool>("playlists"); // else elements of one playlist
        QTest::addColumn<QString>("trouble");
        // Two kinds of item times three kinds of trouble give six rows. They share one test, as
        // the counting, the limit on requests and the wording are meant to be the same for both.
        for (const bool playlists : {false, true})
            for (const char *trouble : {"none", "one refused", "one failing"})
                QTest::addRow("%s, %s", playlists ? "playlists" : "videos", trouble)
                        << playlists << QString::fromLatin1(trouble);
    }

    // One request each, four at a time, the reply counting them as they
    // answer; those the instance did not remove are said why, and the
    // lists show the instance as it is afterwards.
    void removalsOfSeveral()
    {
        QFETCH(bool, playlists);
        QFETCH(QString, trouble);
        // More than the four requests that go out at once, so that two have to wait for a free
        // place. Seven of each kind are seeded, which leaves one that is not asked for and must
        // survive.
        constexpr int asked = 6;
        QJsonArray elements;
        for (int i = 0; i <= asked; ++i)
            elements.append(QJsonObject {{u"name"_qs, u"Video %1"_qs.arg(i)}});
        QJsonArray seeded {playlistSeed(u"Kept"_qs, u"2026-01-01T00:00:00Z"_qs, elements)};
        for (int i = 0; i < asked; ++i) {
            QJsonObject playlist = playlistSeed(u"Gone %1"_qs.arg(i), u"2026-01-02T00:00:00Z"_qs);
            // The instance will not remove a watch later playlist (nor list it).
            if (i == 2 && playlists && trouble == u"one refused")
                playlist.insert(u"type"_qs, 2);
            seeded.append(playlist);
        }
        const QList<qint64> ids = seed(seeded);
        const auto catalog = catalogWith();
        PagedListModel *lists = paged(catalog->playlists());
        PagedListModel *videos = paged(catalog->videos(ids.first()));
        // Without a fault injected by the server, "one refused" for playlists uses a watch-later
        // list: it is on the instance but not in the model. The counts shown are therefore one
        // lower than the counts held, here and at the end.
        const int watchLater = playlists && trouble == u"one refused" ? 1 : 0;
        QTRY_COMPARE_WITH_TIMEOUT(lists->count(), asked + 1 - watchLater, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(videos->count(), asked + 1, 20000);

        QVariantList removed;
        // Playlists are taken from index 1, as index 0 is "Kept", whose videos the other rows
        // remove. For videos rows 0 to 5 are asked and row 6 stays.
        for (int i = 0; i < asked; ++i)
            removed.append(playlists ? ids.at(i + 1) : roleOf(videos, i, "id").toLongLong());
        if (!playlists && trouble == u"one refused")
            removed[2] = 999999; // not (any more) an element of the playlist
        // The delay keeps the requests open long enough to overlap, so that the highest number the
        // server saw at once reaches the limit. Without it quick answers could hide both a missing
        // limit and a missing overlap.
        QJsonObject faults {{u"removeDelayMs"_qs, 300}};
        if (trouble == u"one failing")
            faults.insert(u"remove"_qs, QJsonArray {u"ok"_qs, u"ok"_qs, u"503"_qs});
        m_server.post(u"/test/faults"_qs, faults);

        CatalogReply *reply =
                playlists ? catalog->removePlaylists(removed) : catalog->removeVideos(ids.first(), removed);
        QCOMPARE(reply->total(), asked);
        QList<int> progress;
        // The answers come through the event loop, so connecting after the call still catches the
        // first of them.
        connect(reply, &CatalogReply::progressChanged, reply,
                [&progress, reply] { progress.append(reply->removed()); });
        const Answer answer = answerOf(reply);
        // Successes alone are counted. With trouble gone is 5, and progress must read 1, 2, 3, 4,
        // 5: one step per removal, none skipped and none for the one that was not made.
        const int gone = trouble == u"none" ? asked : asked - 1;
        QList<int> counted;
        for (int i = 1; i <= gone; ++i)
            counted.append(i);
        QCOMPARE(progress, counted);
        if (trouble == u"none") {
            QCOMPARE(answer.outcome, CatalogReply::Done);
        } else {
            // Once part of the work is done the outcome is Failed, also where the instance refused
            // with 400 or 404; a single removal with the same answer is Refused. The text carries
            // the count and the cause, for example "5 of 6 videos removed; 1 could not be:" and
            // the instance's words.
            QCOMPARE(answer.outcome, CatalogReply::Failed);
            const QString why = trouble == u"one failing" ? u"Service unavailable (HTTP status 503)"_qs
                    : playlists ? u"Cannot delete a watch later playlist. (HTTP status 400)"_qs
                                : u"Video playlist element not found (HTTP status 404)"_qs;
            QCOMPARE(answer.reason,
                     u"%1 of %2 %3 removed; 1 could not be: %4"_qs.arg(gone).arg(asked).arg(
                             playlists ? u"playlists"_qs : u"videos"_qs, why));
        }
        // Four at a time, and no more.
        QCOMPARE(m_server.state().value(u"removals"_qs)[u"most"_qs].toInt(), PeerTubeCatalog::removalsAtOnce);
        // Reloaded whichever failed: the lists are the instance's.
        const int left = playlists ? int(m_server.state().value(u"playlists"_qs).toArray().size())
                                   : int(serverPlaylist(ids.first()).value(u"elements"_qs).toArray().size());
        // Seven minus those gone: 1 without trouble, 2 with it. In the row with the refused
        // watch-later list the server holds 2 playlists and the model must show 1.
        QCOMPARE(left, asked + 1 - gone);
        QTRY_COMPARE_WITH_TIMEOUT((playlists ? lists : videos)->count(), left - watchLater, 20000);
    }

    // A playlist "A".."E" on the instance (its id in id) and its model, loaded.
    void seedFiveInOrder(PeerTubeCatalog &catalog, qint64 *id, PagedListModel **videos)
    {
        QJsonArray elements;
        for (const QString &name : {u"A"_qs, u"B"_qs, u"C"_qs, u"D"_qs, u"E"_qs})
            elements.append(QJsonObject {{u"name"_qs, name}});
        *id = seed({playlistSeed(u"Order"_qs, u"2026-01-01T00:00:00Z"_qs, elements)}).first();
        *videos = paged(catalog.videos(*id));
        // A QTRY macro that fails returns from this helper and not from the test, so callers have
        // to look at QTest::currentTestFailed() before they use the model.
        QTRY_COMPARE_WITH_TIMEOUT((*videos)->count(), 5, 20000);
    }

    // The titles are single letters, so the joined string shows the order at a glance: "DABCE" is
    // D moved to the front. It reads what the model shows, where serverOrder reads what the
    // instance holds.
    static QString titlesOf(PagedListModel *videos)
    {
        QString titles;
        for (int row = 0; row < videos->count(); ++row)
            titles += roleOf(videos, row, "title").toString();
        return titles;
    }

    // The names of the playlist's videos in the instance's own order.
    QString serverOrder(qint64 playlist)
    {
        QString names;
        // Goes by the elements in the order the server lists them, and finds each name by way of
        // the video's id because the element is looked up just for that link.
        for (const QJsonValue &element : serverPlaylist(playlist).value(u"elements"_qs).toArray())
            names += serverVideo(qint64(element[u"videoId"_qs].toDouble())).value(u"name"_qs).toString();
        return names;
    }

    void movesAreMadeOnTheInstance_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QString>("expected");
        QTest::newRow("to the front") << 3 << 0 << u"DABCE"_qs;
        // The target is the row the video ends up in, counted after it was taken out. From 0 to 4
        // gives BCDEA; read as a place in the old order it would give BCDAE. Moving B one on and
        // moving C one back therefore lead to the same order.
        QTest::newRow("to the end") << 0 << 4 << u"BCDEA"_qs;
        QTest::newRow("one on") << 1 << 2 << u"ACBDE"_qs;
        QTest::newRow("one back") << 2 << 1 << u"ACBDE"_qs;
        QTest::newRow("where it is") << 2 << 2 << u"ABCDE"_qs;
    }

    void movesAreMadeOnTheInstance()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QString, expected);
        const auto catalog = catalogWith();
        PagedListModel *videos = nullptr;
        qint64 id = 0;
        seedFiveInOrder(*catalog, &id, &videos);
        // The helper's checks cannot end this function, so a failed load has to be noticed here.
        if (QTest::currentTestFailed())
            return;
        // The video is named by its element id and not by its row, so the request still means the
        // same video if the list changes meanwhile.
        CatalogReply *reply = catalog->moveVideo(id, roleOf(videos, from, "id").toLongLong(), to);
        // Shown there at once, before the instance answers.
        QCOMPARE(titlesOf(videos), expected);
        const Answer answer = answerOf(reply);
        QCOMPARE(answer.outcome, CatalogReply::Done);
        QCOMPARE(serverOrder(id), expected);
        // A catalog that starts afresh lists them in the instance's order.
        const auto restarted = catalogWith();
        PagedListModel *again = paged(restarted->videos(id));
        QTRY_COMPARE_WITH_TIMEOUT(again->count(), 5, 20000);
        QCOMPARE(titlesOf(again), expected);
    }

    // The card goes back, and the reply says why: the instance's refusal,
    // or a playlist that another client changed since it was shown.
    void aMoveNotMadeGoesBack_data()
    {
        QTest::addColumn<bool>("changedElsewhere");
        QTest::addColumn<QString>("reason");
        QTest::newRow("refused") << false << u"Cannot manage video playlist of another user (HTTP status 403)"_qs;
        QTest::newRow("changed elsewhere") << true << u"The playlist changed on the instance meanwhile"_qs;
    }

    void aMoveNotMadeGoesBack()
    {
        QFETCH(bool, changedElsewhere);
        QFETCH(QString, reason);
        const auto catalog = catalogWith();
        PagedListModel *videos = nullptr;
        qint64 id = 0;
        seedFiveInOrder(*catalog, &id, &videos);
        if (QTest::currentTestFailed())
            return;
        QString left = u"ABCDE"_qs;
        if (changedElsewhere) {
            // Uses the same session but has models of its own, so the first catalog hears nothing
            // of the removal and goes on showing ABCDE. Its move is then asked on the ground of an
            // order that the instance no longer has.
            const auto other = catalogWith();
            PagedListModel *theirs = paged(other->videos(id));
            QTRY_COMPARE_WITH_TIMEOUT(theirs->count(), 5, 20000);
            QCOMPARE(answerOf(other->removeVideo(id, roleOf(theirs, 0, "id").toLongLong())).outcome,
                     CatalogReply::Done);
            left = u"BCDE"_qs;
        } else {
            m_server.post(
                    u"/test/faults"_qs,
                    {{u"reorder"_qs,
                      QJsonArray {QJsonObject {{u"status"_qs, 403},
                                               {u"detail"_qs, u"Cannot manage video playlist of another user"_qs}}}}});
        }
        // D in row 3 is asked to go to row 1, which the model shows as ADBCE for the moment. It
        // has to go back to ABCDE after a refusal, and to BCDE where A was removed, so the old
        // rows cannot simply be put back.
        const Answer answer = answerOf(catalog->moveVideo(id, roleOf(videos, 3, "id").toLongLong(), 1));
        QCOMPARE(answer.outcome, CatalogReply::Refused);
        // Only the start is compared, as the text for a playlist changed elsewhere may go on after
        // it.
        QVERIFY2(answer.reason.startsWith(reason), qPrintable(answer.reason));
        // The reply may finish before the corrected rows have been fetched, so the titles are
        // waited for.
        QTRY_COMPARE_WITH_TIMEOUT(titlesOf(videos), left, 20000);
        QCOMPARE(serverOrder(id), left);
    }

    void refusalsSayWhy()
    {
        // The three playlists differ in why they cannot be changed: the first by its kind, the
        // second by its owner, and the third not at all, so that a missing element can be asked
        // for in it.
        QJsonObject watchLater = playlistSeed(u"Watch later"_qs, u"2026-01-01T00:00:00Z"_qs);
        watchLater.insert(u"type"_qs, 2);
        QJsonObject others = playlistSeed(u"Theirs"_qs, u"2026-01-01T00:00:00Z"_qs);
        others.insert(u"owner"_qs, u"moderator"_qs);
        const QList<qint64> ids = seed({watchLater, others, playlistSeed(u"Mine"_qs, u"2026-01-01T00:00:00Z"_qs)});
        const auto catalog = catalogWith();

        // Asked one at a time: a reply deletes itself once it has finished.
        const std::pair<std::function<CatalogReply *()>, QString> cases[] = {
                {[&] { return catalog->removePlaylist(ids.at(0)); },
                 u"Cannot delete a watch later playlist. (HTTP status 400)"_qs},
                {[&] { return catalog->removePlaylist(ids.at(1)); },
                 u"Cannot manage video playlist of another user (HTTP status 403)"_qs},
                {[&] { return catalog->removePlaylist(999999); }, u"Video playlist not found (HTTP status 404)"_qs},
                {[&] { return catalog->removeVideo(ids.at(2), 999999); },
                 u"Video playlist element not found (HTTP status 404)"_qs},
        };
        // The requests are held as functions and made here, one after the other, so that each
        // reply is being waited for while it lives. An answer in the 4xx range gives Refused, with
        // the instance's own sentence and the status in brackets.
        for (const auto &[ask, reason] : cases) {
            const Answer answer = answerOf(ask());
            QCOMPARE(answer.outcome, CatalogReply::Refused);
            QCOMPARE(answer.reason, reason);
        }
        // None of the refused removals may have taken anything away, the one aimed at an element
        // of "Mine" included.
        QCOMPARE(m_server.state().value(u"playlists"_qs).toArray().size(), 3);
    }

    void searchNarrowsThePlaylists_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("expected"); // newest change first
        QTest::newRow("case") << u"EVENING"_qs << QStringList {u"Evening news"_qs};
        QTest::newRow("accents left out") << u"matinee"_qs << QStringList {u"Matinées"_qs};
        QTest::newRow("part of a word") << u"tin"_qs << QStringList {u"Matinées"_qs};
        // "n" is in both "Evening news" and "Matinées" but not in "Sport", so the search narrows
        // the list without emptying it and the order of the rest can be checked.
        QTest::newRow("more than one") << u"n"_qs << QStringList {u"Evening news"_qs, u"Matinées"_qs};
        QTest::newRow("no match") << u"weather"_qs << QStringList {};
        QTest::newRow("blank shows all") << u""_qs << QStringList {u"Evening news"_qs, u"Matinées"_qs, u"Sport"_qs};
    }

    // The instance's own search; the list counts what it found, not all.
    void searchNarrowsThePlaylists()
    {
        QFETCH(QString, search);
        QFETCH(QStringList, expected);
        seed({playlistSeed(u"Sport"_qs, u"2026-01-01T00:00:00Z"_qs),
              playlistSeed(u"Matinées"_qs, u"2026-01-02T00:00:00Z"_qs),
              playlistSeed(u"Evening news"_qs, u"2026-01-03T00:00:00Z"_qs)});
        const auto catalog = catalogWith();
        PagedListModel *playlists = paged(catalog->playlists());
        QTRY_COMPARE_WITH_TIMEOUT(playlists->count(), 3, 20000);
        // The answer to the first words is dropped: the list changes once, for the last.
        QSignalSpy answered(playlists, &PagedListModel::countChanged);
        // None of the three titles contains an x. If its answer were taken, the list would go
        // through an empty state, and for the blank row the count of changes would be more than
        // the last search accounts for.
        catalog->setPlaylistSearch(u"x"_qs); // first something else, so that blank is a change too
        catalog->setPlaylistSearch(search);
        // The count alone cannot be waited for: with a blank search 3 rows are expected and 3 are
        // shown already, so that check would pass before any answer came.
        QTRY_VERIFY_WITH_TIMEOUT(answered.size() > 0, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(playlists->count(), int(expected.size()), 20000);
        QStringList titles;
        for (int row = 0; row < playlists->count(); ++row)
            titles.append(roleOf(playlists, row, "title").toString());
        QCOMPARE(titles, expected);
        QVERIFY(!playlists->canFetchMore({}));
    }

    void updatePlaylist()
    {
        QJsonObject watchLater = playlistSeed(u"Watch later"_qs, u"2026-01-01T00:00:00Z"_qs);
        watchLater.insert(u"type"_qs, 2);
        QJsonObject others = playlistSeed(u"Theirs"_qs, u"2026-01-01T00:00:00Z"_qs);
        others.insert(u"owner"_qs, u"moderator"_qs);
        // Seeded as the older of the two visible playlists, so that its move to row 0 shows that
        // the change of title reached the list. The watch-later list and the other user's playlist
        // are not listed but can be asked for by id.
        const QList<qint64> ids = seed({playlistSeed(u"Old title"_qs, u"2026-01-01T00:00:00Z"_qs),
                                        playlistSeed(u"Other"_qs, u"2026-01-02T00:00:00Z"_qs), watchLater, others});
        const qint64 mine = ids.at(0);
        const auto catalog = catalogWith();
        PagedListModel *playlists = paged(catalog->playlists());
        QTRY_COMPARE_WITH_TIMEOUT(playlists->count(), 2, 20000);

        // The title alone: the picture it has stays (none here).
        QCOMPARE(answerOf(catalog->updatePlaylist(mine, u"  New title "_qs, {})).outcome, CatalogReply::Done);
        QCOMPARE(serverPlaylist(mine).value(u"displayName"_qs).toString(), u"New title"_qs);
        QCOMPARE(serverPlaylist(mine).value(u"thumbnailSize"_qs).toInt(), 0);
        // Changed last now, it lists first, under its new title.
        QTRY_COMPARE_WITH_TIMEOUT(roleOf(playlists, 0, "title").toString(), u"New title"_qs, 20000);

        // A picture goes as a JPEG, as it does for a new playlist.
        const QString picture = m_dir.filePath(u"cover.png"_qs);
        QImage image(1000, 500, QImage::Format_RGB32);
        image.fill(Qt::red);
        QVERIFY(image.save(picture));
        QCOMPARE(answerOf(catalog->updatePlaylist(mine, u"New title"_qs, QUrl::fromLocalFile(picture).toString()))
                         .outcome,
                 CatalogReply::Done);
        QCOMPARE(serverPlaylist(mine).value(u"thumbnailType"_qs).toString(), u"image/jpeg"_qs);

        // One 503, to be met by the next update that reaches the instance. The first case below
        // has to be that one, so the order of the cases matters.
        m_server.post(u"/test/faults"_qs, {{u"update"_qs, QJsonArray {u"503"_qs}}});
        // The outcome tells what the user can do. Failed is a passing trouble, here the 503, and
        // asking again may help; Refused is final for this request. The blank title and the
        // unreadable picture are refused as well, like the instance's own 400 and 403.
        const std::tuple<std::function<CatalogReply *()>, CatalogReply::Outcome, QString> cases[] = {
                {[&] { return catalog->updatePlaylist(mine, u"Unreachable"_qs, {}); }, CatalogReply::Failed,
                 u"Service unavailable (HTTP status 503)"_qs},
                {[&] { return catalog->updatePlaylist(mine, u"   "_qs, {}); }, CatalogReply::Refused,
                 u"A playlist needs a title."_qs},
                {[&] {
                     return catalog->updatePlaylist(mine, u"Broken"_qs,
                                                    QStringLiteral(QUORVELL_FIXTURES_DIR "/pictures/broken.png"));
                 },
                 CatalogReply::Refused,
                 {}},
                {[&] { return catalog->updatePlaylist(ids.at(2), u"Later"_qs, {}); }, CatalogReply::Refused,
                 u"Cannot update a watch later playlist. (HTTP status 400)"_qs},
                {[&] { return catalog->updatePlaylist(ids.at(3), u"Mine now"_qs, {}); }, CatalogReply::Refused,
                 u"Cannot manage video playlist of another user (HTTP status 403)"_qs},
        };
        for (const auto &[ask, outcome, reason] : cases) {
            const Answer answer = answerOf(ask());
            QCOMPARE(answer.outcome, outcome);
            // The case of the broken picture gives no text to compare, as its wording depends on
            // the reader; that there is a reason is still required of it.
            if (!reason.isEmpty())
                QCOMPARE(answer.reason, reason);
            QVERIFY(!answer.reason.isEmpty());
        }
        // The accepted title is still there after five requests that failed or were refused: no
        // case may have been carried out in part.
        QCOMPARE(serverPlaylist(mine).value(u"displayName"_qs).toString(), u"New title"_qs);
        QCOMPARE(serverPlaylist(ids.at(3)).value(u"displayName"_qs).toString(), u"Theirs"_qs);
    }

    void unreachableInstanceFails()
    {
        // Listening without a port lets the system choose a free one. It is closed again at once,
        // so the address is well formed but nobody answers there, and the connection is refused
        // quickly instead of running into a timeout.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const QUrl gone(u"http://127.0.0.1:%1"_qs.arg(closed.serverPort()));
        closed.close();
        auto session = std::make_shared<PeerTubeSession>(gone);
        // Any token will do: the session has to count as signed in for the request to be tried at
        // all. No server ever sees it.
        session->setTokens({u"some-token"_qs, {}});
        PeerTubeCatalog catalog(session, {}, probeFactory());
        const Answer answer = answerOf(catalog.removePlaylist(1));
        // No answer came, so this is Failed and not Refused: the instance has not said no.
        QCOMPARE(answer.outcome, CatalogReply::Failed);
        QVERIFY2(answer.reason.startsWith(u"The instance cannot be reached"_qs), qPrintable(answer.reason));
    }

    // Answers that pass: the job waits or asks again, its journal entry is
    // kept meanwhile, and it ends done.
    void uploadGoesOnWhereTheInstanceStands_data()
    {
        QTest::addColumn<QStringList>("faults");  // met by the chunks, in turn
        QTest::addColumn<QStringList>("asked");   // met by the questions (bytes */SIZE), in turn
        QTest::addColumn<QStringList>("refresh"); // met by the token refreshes, in turn
        QTest::addColumn<qint64>("resumedAt");    // where the chunk after the question starts; -1: no question
        QTest::addColumn<QString>("waiting");     // the first reason the job shows while it waits

        // The tests set the largest chunk to 1 MiB, so offsets are whole multiples of it. The file
        // has 3 MiB and 12345 bytes and goes in four chunks, from 0, 1048576, 2097152 and 3145728.
        const qint64 mib = 1 << 20;
        const QStringList none;
        const QString server = u"Waiting for the server"_qs;
        QTest::newRow("no fault") << none << none << none << qint64(-1) << QString();
        // Stored, but the answer is lost: going on after it, not sending it again.
        QTest::newRow("broken connection after the second chunk")
                << QStringList {u"ok"_qs, u"drop"_qs} << none << none << 2 * mib << server;
        QTest::newRow("broken connection after every chunk but the first")
                << QStringList {u"ok"_qs, u"drop"_qs, u"drop"_qs, u"drop"_qs} << none << none << 2 * mib << server;
        QTest::newRow("5xx on the second chunk") << QStringList {u"ok"_qs, u"503"_qs} << none << none << mib << server;
        QTest::newRow("throttled on the second chunk")
                << QStringList {u"ok"_qs, u"429"_qs} << none << none << qint64(-1) << server;
        // Waits as long as the instance asks, longer than the first back-off.
        QTest::newRow("throttled for longer than the back-off")
                << QStringList {u"ok"_qs, u"429:3"_qs} << none << none << qint64(-1) << server;
        QTest::newRow("locked on the second chunk")
                << QStringList {u"ok"_qs, u"423"_qs} << none << none << mib << server;
        QTest::newRow("locked while asking where it stands")
                << QStringList {u"ok"_qs, u"drop"_qs} << QStringList {u"423"_qs, u"423"_qs} << none << 2 * mib
                << server;
        // Stored, but its answer trickles in: cut off at its deadline.
        QTest::newRow("answer trickling in")
                << QStringList {u"ok"_qs, u"trickle"_qs} << none << none << 2 * mib << server;
        QTest::newRow("token refresh failing for a while")
                << QStringList {u"ok"_qs, u"expire"_qs} << none << QStringList {u"503"_qs} << mib
                << u"Waiting for sign-in"_qs;
    }

    void uploadGoesOnWhereTheInstanceStands()
    {
        QFETCH(QStringList, faults);
        QFETCH(QStringList, asked);
        QFETCH(QStringList, refresh);
        QFETCH(qint64, resumedAt);
        QFETCH(QString, waiting);
        // The size is not a multiple of the chunk size, so the last chunk is a short one of 12345
        // bytes and its range has to be worked out from the end of the file.
        const qint64 size = 3 * (1 << 20) + 12345;
        const QString file = videoFile(u"holiday.webm"_qs, size);
        // The counter gives each data row a file name of its own, so no entry of an earlier row is
        // taken up as a job.
        const QString journal = m_dir.filePath(u"temporary-%1.json"_qs.arg(++m_journals));
        // Each list is used up one entry per request of its kind, and requests beyond its end are
        // answered normally. The uploads therefore always get through in the end.
        m_server.post(u"/test/faults"_qs,
                      {{u"put"_qs, QJsonArray::fromStringList(faults)},
                       {u"ask"_qs, QJsonArray::fromStringList(asked)},
                       {u"token"_qs, QJsonArray::fromStringList(refresh)},
                       {u"maxChunkSize"_qs, 1 << 20}});
        const qint64 playlist = seed({playlistSeed(u"Trips"_qs, u"2026-01-01T00:00:00Z"_qs)}).first();
        // A request on loopback is answered in milliseconds: one that takes
        // seconds will not be.
        PeerTubeUpload::setDeadline({4000, qint64(1) << 30});
        // The deadline is a static setting of the upload class and would hold for later tests too.
        // The guard restores it on every way out, early returns of failed comparisons included.
        const auto restoreDeadline = qScopeGuard([] { PeerTubeUpload::setDeadline({}); });

        PeerTubeSettings settings;
        settings.videoPrivacy = PeerTubePrivacy::Unlisted;
        const auto catalog = catalogWith(settings, journal);
        // Opened before the upload, so that the last check shows that a finished job brings the
        // list up to date without being asked.
        PagedListModel *videos = paged(catalog->videos(playlist));
        UploadJob *job = catalog->sendVideo(playlist, QUrl::fromLocalFile(file).toString());
        QStringList reasons;
        int keptWhileWaiting = 0;
        // Connected after sendVideo returns; the job gets to a waiting state only later, from the
        // event loop. Each time it shows a reason while running, the journal is read at that very
        // moment, since an entry written later would be too late if the app quit now.
        connect(job, &UploadJob::changed, this, [&, job] {
            if (job->reason().isEmpty() || job->state() != UploadJob::Running)
                return;
            reasons.append(job->reason());
            const QJsonArray entries = QJsonDocument::fromJson(fileBytes(journal)).array();
            // Adds 1 if the journal holds exactly the one entry for this file and 0 otherwise.
            // Comparing the sum with the number of reasons later demands it of each wait.
            keptWhileWaiting += entries.size() == 1 && entries.first()[u"file"_qs].toString() == file;
        });
        QCOMPARE(finished(job), UploadJob::Done);
        // A reason left over from a wait must be gone once the job is done.
        QVERIFY2(job->reason().isEmpty(), qPrintable(job->reason()));
        QCOMPARE(reasons.isEmpty(), faults.isEmpty());
        if (!faults.isEmpty())
            QCOMPARE(reasons.first(), waiting);
        QCOMPARE(keptWhileWaiting, reasons.size());
        // A finished job takes its entry out, which leaves an empty array and not an empty or
        // missing file.
        QCOMPARE(fileBytes(journal), QByteArray("[]"));

        // The instance holds the file as it is, under its name, in the playlist.
        const QJsonArray elements = serverPlaylist(playlist).value(u"elements"_qs).toArray();
        QCOMPARE(elements.size(), 1);
        const QJsonObject video = serverVideo(qint64(elements.first()[u"videoId"_qs].toDouble()));
        // Compared with the file as it is on disk. An equal digest shows that no chunk was lost,
        // doubled or misplaced by the resuming.
        QCOMPARE(video.value(u"sha256"_qs).toString(), sha256Of(fileBytes(file)));
        QCOMPARE(video.value(u"name"_qs).toString(), u"holiday"_qs);
        QCOMPARE(video.value(u"privacy"_qs).toInt(), int(PeerTubePrivacy::Unlisted));
        QCOMPARE(video.value(u"channelId"_qs).toInt(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(videos->count(), 1, 20000);
        QCOMPARE(roleOf(videos, 0, "title").toString(), u"holiday"_qs);

        // Chunks of the instance's largest size; after a fault, a question
        // (bytes */SIZE) and the next chunk from the offset it answered.
        QList<qint64> starts;
        int question = -1;
        const QJsonArray log = uploadLog();
        for (const QJsonValue &request : log) {
            const QString range = request[u"range"_qs].toString();
            if (range == u"bytes */%1"_qs.arg(size)) {
                // Keeps the first question only; rows with several drops or locks ask more than
                // once.
                if (question < 0)
                    question = int(starts.size());
            } else if (range.startsWith(u"bytes "_qs)) {
                // Takes the number between "bytes " and the dash: "bytes 1048576-2097151/3158073"
                // gives 1048576.
                starts.append(range.mid(6).section(u'-', 0, 0).toLongLong());
            }
        }
        // A chunk the instance stored never goes again, not even by the
        // network stack on its own; one it refused (5xx, 429) does.
        if (faults.contains(u"drop"_qs))
            QVERIFY(std::adjacent_find(starts.cbegin(), starts.cend(), std::greater_equal<qint64>()) == starts.cend());
        QCOMPARE(starts.first(), 0);
        // The last chunk starts at 3145728, where the odd 12345 bytes begin.
        QCOMPARE(starts.last(), 3 * (1 << 20));
        if (resumedAt < 0) {
            QCOMPARE(question, -1);
        } else {
            QVERIFY(question > 0);
            QCOMPARE(starts.at(question), resumedAt);
        }
        // Every range named its body (the server refuses one that does not).
        // After an answer that asked for a wait, nothing came before it ended
        // (timers may fire a little early).
        for (qsizetype i = 0; i < log.size(); ++i) {
            QVERIFY2(log.at(i)[u"status"_qs].toInt() != 400, qPrintable(log.at(i)[u"range"_qs].toString()));
            // A missing header gives an empty string and so 0, which skips the entry.
            const int wait = log.at(i)[u"retryAfter"_qs].toString().toInt();
            if (wait > 0 && i + 1 < log.size()) {
                // From the moment the instance had answered to the moment the next request
                // arrived, in milliseconds. A wait of 3 s has to show at least 3 * 900 = 2700,
                // which leaves a tenth for early timers.
                const double waited = log.at(i + 1)[u"at"_qs].toDouble() - log.at(i)[u"answeredAt"_qs].toDouble();
                QVERIFY2(waited >= wait * 900, qPrintable(u"%1 ms after asking for %2 s"_qs.arg(waited).arg(wait)));
            }
        }
    }

    // A reverse proxy in front of the instance refuses bodies over its own
    // limit (413): chunks get smaller until they pass, down to the least a
    // chunk may be.
    void chunksTooLargeForAProxyGetSmaller_data()
    {
        QTest::addColumn<qint64>("bodyLimit");
        QTest::addColumn<int>("outcome");

        const qint64 mib = 1 << 20;
        // The limits lie on both sides of the least chunk size: with 3 MiB some size can pass,
        // with half a MiB none can. The first must end done and the second has to give up instead
        // of halving for ever.
        QTest::newRow("limit above the least chunk") << 3 * mib << int(UploadJob::Done);
        QTest::newRow("limit below the least chunk") << mib / 2 << int(UploadJob::Failed);
    }

    void chunksTooLargeForAProxyGetSmaller()
    {
        QFETCH(qint64, bodyLimit);
        QFETCH(int, outcome);
        // Four times the larger limit and a little more, so that chunks can be refused, shrink and
        // then still be sent several times at the size that passes.
        const qint64 size = 12 * (1 << 20) + 4321;
        const QString file = videoFile(u"large.webm"_qs, size);
        m_server.post(u"/test/faults"_qs, {{u"bodyLimit"_qs, bodyLimit}});
        const qint64 playlist = seed({playlistSeed(u"Behind a proxy"_qs, u"2026-01-01T00:00:00Z"_qs)}).first();
        const auto catalog = catalogWith();
        UploadJob *job = catalog->sendVideo(playlist, QUrl::fromLocalFile(file).toString());
        QCOMPARE(int(finished(job)), outcome);
        const QJsonArray log = uploadLog();
        if (outcome == UploadJob::Failed) {
            // The answer has no sentence of the instance in it, as a proxy gave it, so the bare
            // status is all the reason can show.
            QCOMPARE(job->reason(), u"The instance refused the video: HTTP status 413"_qs);
            // The least chunk was refused once, and nothing smaller was tried.
            int refused = 0;
            for (const QJsonValue &request : log)
                refused += request[u"status"_qs].toInt() == 413;
            QCOMPARE(refused, 1);
            return;
        }
        const QJsonArray elements = serverPlaylist(playlist).value(u"elements"_qs).toArray();
        QCOMPARE(elements.size(), 1);
        QCOMPARE(serverVideo(qint64(elements.first()[u"videoId"_qs].toDouble())).value(u"sha256"_qs).toString(),
                 sha256Of(fileBytes(file)));

        // Each refusal is followed by a question (bytes */SIZE), then a chunk
        // from where the instance stood, at most half the refused one.
        int refusals = 0;
        qint64 refusedLength = 0;
        qint64 refusedStart = -1;
        bool asked = false;
        for (const QJsonValue &request : log) {
            const QString range = request[u"range"_qs].toString();
            if (range == u"bytes */%1"_qs.arg(size)) {
                // A question counts only if a refusal is open. It clears nothing: the open refusal
                // is closed by the chunk that follows.
                asked = refusedStart >= 0;
                continue;
            }
            // Leaves out requests without a byte range, such as the one that opens the session.
            if (!range.startsWith(u"bytes "_qs))
                continue;
            const qint64 start = range.mid(6).section(u'-', 0, 0).toLongLong();
            // The end of a range belongs to it, hence the + 1: "bytes 0-1048575/12587233" gives
            // 1048575 - 0 + 1 = 1048576 bytes.
            const qint64 length = range.mid(6).section(u'-', 1).section(u'/', 0, 0).toLongLong() - start + 1;
            if (refusedStart >= 0) {
                QVERIFY2(asked, qPrintable(range));
                // A refused chunk was not stored, so the instance still stands at its start, and
                // the smaller one must begin at the same offset.
                QCOMPARE(start, refusedStart);
                QVERIFY2(length <= refusedLength / 2, qPrintable(range));
                // Closes the refusal, so that later chunks are not measured against it. If this
                // chunk is refused too, the next lines open a new one with its smaller length.
                refusedStart = -1;
            }
            if (request[u"status"_qs].toInt() == 413) {
                ++refusals;
                refusedStart = start;
                refusedLength = length;
                asked = false;
            } else {
                QVERIFY2(length <= bodyLimit, qPrintable(range));
            }
        }
        // Without a single refusal the loop would have checked none of the rules above.
        QVERIFY(refusals > 0);
    }

    void refusedUploadsSayWhy_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("quota");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("sent"); // whether the instance was asked at all

        // The quota of 1000 bytes is below the 4096 bytes of the file. In the other rows -1 stands
        // for setting none.
        QTest::newRow("over quota") << u"big.webm"_qs << 1000
                                    << u"The instance refused the video: The user video quota is exceeded with this "
                                       "video. (HTTP status 413)"_qs
                                    << true;
        // Passes the scripted probe, which goes by the name's beginning, so it is the instance
        // that turns it down.
        QTest::newRow("not a video type") << u"notes.txt"_qs << -1
                                          << u"The instance refused the video: This file is not supported. Please, "
                                             "make sure it is of the following type: .mp4, .webm, .ogv (HTTP status "
                                             "415)"_qs
                                          << true;
        // Turned down by the probe because of its name. The reason is the probe's own text,
        // without the words about the instance, and no request may have been sent.
        QTest::newRow("not playable") << u"unplayable.webm"_qs << -1
                                      << u"unplayable.webm is not a video the player can show"_qs << false;
    }

    void refusedUploadsSayWhy()
    {
        QFETCH(QString, name);
        QFETCH(int, quota);
        QFETCH(QString, reason);
        QFETCH(bool, sent);
        if (quota >= 0)
            m_server.post(u"/test/faults"_qs, {{u"quota"_qs, quota}});
        const qint64 playlist = seed({playlistSeed(u"Any"_qs, u"2026-01-01T00:00:00Z"_qs)}).first();
        const auto catalog = catalogWith();
        // The number is compared before and after to tell a refusal by the instance from one made
        // beforehand; the log grows with the first request for a session.
        const qsizetype requestsBefore = uploadLog().size();
        UploadJob *job = catalog->sendVideo(playlist, videoFile(name, 4096));
        QCOMPARE(finished(job), UploadJob::Failed);
        QCOMPARE(job->reason(), reason);
        QCOMPARE(uploadLog().size() > requestsBefore, sent);
        // A refused video must not leave an element in the playlist, whoever refused it.
        QVERIFY(serverPlaylist(playlist).value(u"elements"_qs).toArray().isEmpty());
        m_server.post(u"/test/faults"_qs, {{u"quota"_qs, QJsonValue()}});
    }

    void throttledSessionWaitsThenGoesOn()
    {
        // Here it is the request that opens the upload session that is throttled, not a chunk. A
        // job without a session yet has nothing to ask about and just repeats the request.
        m_server.post(u"/test/faults"_qs, {{u"post"_qs, QJsonArray {u"429"_qs, u"429"_qs}}});
        const qint64 playlist = seed({playlistSeed(u"Any"_qs, u"2026-01-01T00:00:00Z"_qs)}).first();
        const auto catalog = catalogWith();
        UploadJob *job = catalog->sendVideo(playlist, videoFile(u"later.webm"_qs, 4096));
        QTRY_COMPARE_WITH_TIMEOUT(job->reason(), u"Waiting for the server"_qs, 10000);
        QCOMPARE(job->state(), UploadJob::Running);
        QCOMPARE(finished(job), UploadJob::Done);
        int posts = 0;
        for (const QJsonValue &request : uploadLog())
            posts += request[u"method"_qs] == u"POST"_qs;
        // Two throttled requests and the one that passed. More would mean that a second session
        // was opened for the same file.
        QCOMPARE(posts, 3);
    }

    void cancelDeletesTheUploadSession()
    {
        // The second chunk is throttled, which holds the job up long enough.
        m_server.post(
                u"/test/faults"_qs,
                {{u"put"_qs, QJsonArray {u"ok"_qs, u"429"_qs, u"429"_qs, u"429"_qs}}, {u"maxChunkSize"_qs, 1 << 20}});
        const qint64 playlist = seed({playlistSeed(u"Any"_qs, u"2026-01-01T00:00:00Z"_qs)}).first();
        // One upload at a time, so that the second job is certain to be still in the queue when
        // the first is cancelled.
        const auto catalog = catalogWith({}, {}, 1);
        UploadJob *queued = nullptr;
        UploadJob *job = catalog->sendVideo(playlist, videoFile(u"stopped.webm"_qs, 3 << 20));
        queued = catalog->sendVideo(playlist, videoFile(u"next.webm"_qs, 4096));
        QCOMPARE(queued->state(), UploadJob::Queued);
        QTRY_COMPARE_WITH_TIMEOUT(job->reason(), u"Waiting for the server"_qs, 20000);
        job->cancel();
        // Cancelling a job that has a session may take a moment, hence the wait. A job that is
        // still being checked ends within cancel() itself, as another test shows.
        QCOMPARE(finished(job), UploadJob::Cancelled);

        // Entry 0 is the request that opens the session and entry 1 the first chunk, which carries
        // the session's id.
        const QString uploadId = uploadLog().at(1)[u"uploadId"_qs].toString();
        QVERIFY(!uploadId.isEmpty());
        // The next job may open its session before the deletion arrives.
        const auto deleted = [this, &uploadId] {
            // Fetches the log anew at each call so that it can be polled. It compares the id too:
            // a DELETE for another session would not do.
            for (const QJsonValue &request : uploadLog()) {
                if (request[u"method"_qs] == u"DELETE"_qs && request[u"uploadId"_qs] == uploadId)
                    return true;
            }
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(deleted(), 20000);
        // The next job goes on.
        QCOMPARE(finished(queued), UploadJob::Done);
        QCOMPARE(serverPlaylist(playlist).value(u"elements"_qs).toArray().size(), 1);
    }

    // Removing a playlist calls off the sends to it, every running one and
    // those waiting; another playlist's send goes on.
    void removingAPlaylistCancelsItsUploads()
    {
        // Both running jobs' first chunks are held up for long.
        m_server.post(u"/test/faults"_qs,
                      {{u"put"_qs, QJsonArray {u"429:600"_qs, u"429:600"_qs}}, {u"maxChunkSize"_qs, 1 << 20}});
        const QList<qint64> playlists = seed({playlistSeed(u"Gone"_qs, u"2026-01-01T00:00:00Z"_qs),
                                              playlistSeed(u"Kept"_qs, u"2026-01-01T00:00:00Z"_qs)});
        // Two uploads at once make two jobs run while the third of "Gone" and the one for "Kept"
        // wait in the queue. So both a running and a queued send to the removed playlist are
        // covered.
        const auto catalog = catalogWith({}, {}, 2);
        const QList<UploadJob *> gone {catalog->sendVideo(playlists[0], videoFile(u"first.webm"_qs, 3 << 20)),
                                       catalog->sendVideo(playlists[0], videoFile(u"second.webm"_qs, 3 << 20)),
                                       catalog->sendVideo(playlists[0], videoFile(u"waiting.webm"_qs, 4096))};
        UploadJob *kept = catalog->sendVideo(playlists[1], videoFile(u"kept.webm"_qs, 4096));
        for (UploadJob *running : gone.mid(0, 2))
            QTRY_COMPARE_WITH_TIMEOUT(running->reason(), u"Waiting for the server"_qs, 20000);
        QCOMPARE(gone[2]->state(), UploadJob::Queued);
        QCOMPARE(answerOf(catalog->removePlaylist(playlists[0])).outcome, CatalogReply::Done);
        for (UploadJob *job : gone) {
            QCOMPARE(finished(job), UploadJob::Cancelled);
            // The jobs were not cancelled by the user, so they say why they ended; the queued one,
            // which had sent nothing, says the same.
            QCOMPARE(job->reason(), u"The playlist was removed."_qs);
        }
        // Each running one's own session was deleted.
        const auto deletedSessions = [this] {
            QSet<QString> opened;
            QSet<QString> deleted;
            for (const QJsonValue &request : uploadLog()) {
                // A chunk answered with 429 marks the session of a held-up job. The two sets must
                // be equal: both sessions deleted, and not that of the playlist which stays. As
                // sets they ignore in which order the deletions arrive.
                if (request[u"method"_qs] == u"PUT"_qs && request[u"status"_qs].toInt() == 429)
                    opened.insert(request[u"uploadId"_qs].toString());
                else if (request[u"method"_qs] == u"DELETE"_qs)
                    deleted.insert(request[u"uploadId"_qs].toString());
            }
            return opened.size() == 2 && opened == deleted;
        };
        QTRY_VERIFY_WITH_TIMEOUT(deletedSessions(), 20000);
        QCOMPARE(finished(kept), UploadJob::Done);
        QCOMPARE(serverPlaylist(playlists[1]).value(u"elements"_qs).toArray().size(), 1);
    }

    // While a video is checked nothing has reached the instance: cancelling
    // ends the job there and then, and a check that ends later is ignored.
    void cancelWhileCheckingSendsNothing()
    {
        const qint64 playlist = seed({playlistSeed(u"Any"_qs, u"2026-01-01T00:00:00Z"_qs)}).first();
        const auto catalog = catalogWith();
        // Shut before anything is queued, so the first check cannot slip through.
        QSemaphore &gate = shutChecks();
        UploadJob *job = catalog->sendVideo(playlist, videoFile(u"dropped.webm"_qs, 4096));
        UploadJob *next = catalog->sendVideo(playlist, videoFile(u"kept.webm"_qs, 4096));
        // Waits until a check has begun and stands at the gate; cancelling earlier would test a
        // queued job instead.
        QTRY_COMPARE_WITH_TIMEOUT(m_probes->checks.loadRelaxed(), 1, 10000);
        job->cancel();
        // Compared without running the event loop: there is no session to delete and no answer to
        // wait for, so the job is over when cancel() returns.
        QCOMPARE(job->state(), UploadJob::Cancelled);
        gate.release(2); // the cancelled job's check ends, then the next one's
        QCOMPARE(finished(next), UploadJob::Done);
        QCOMPARE(m_probes->checks.loadRelaxed(), 2);
        int sessions = 0;
        for (const QJsonValue &request : uploadLog())
            sessions += request[u"method"_qs] == u"POST"_qs;
        // One session for two jobs, the second one's. If the late result of the cancelled job's
        // check were used, a second session would show here.
        QCOMPARE(sessions, 1);
        QCOMPARE(serverPlaylist(playlist).value(u"elements"_qs).toArray().size(), 1);
    }

    // Signed out while its video is checked, a job waits for the next sign-in.
    void signOutWhileCheckingWaitsForSignIn()
    {
        const qint64 playlist = seed({playlistSeed(u"Any"_qs, u"2026-01-01T00:00:00Z"_qs)}).first();
        // A session of its own with a copy of the shared access token, so that signing out here
        // leaves the shared one as it is for the tests that follow.
        auto session = std::make_shared<PeerTubeSession>(m_server.instance());
        session->setTokens({m_session->accessToken(), {}});
        PeerTubeCatalog catalog(session, {}, probeFactory());
        QSemaphore &gate = shutChecks();
        UploadJob *job = catalog.sendVideo(playlist, videoFile(u"patient.webm"_qs, 4096));
        QTRY_COMPARE_WITH_TIMEOUT(m_probes->checks.loadRelaxed(), 1, 10000);
        // Empty tokens are what signing out leaves. The check is still at the gate at this time,
        // so the job learns of it only when it wants to open its session.
        session->setTokens({});
        gate.release();
        QTRY_COMPARE_WITH_TIMEOUT(job->reason(), u"Waiting for sign-in"_qs, 10000);
        // The job stays Running with a reason. Signing out must not fail it, as the same user may
        // sign in again.
        QCOMPARE(job->state(), UploadJob::Running);
        QVERIFY(uploadLog().isEmpty());
        // Setting tokens again is all it takes: the waiting job has to notice this by itself and
        // go on.
        session->setTokens({m_session->accessToken(), {}});
        QCOMPARE(finished(job), UploadJob::Done);
        QCOMPARE(serverPlaylist(playlist).value(u"elements"_qs).toArray().size(), 1);
    }

    void uploadCutShortGoesOnAtTheNextStart_data()
    {
        QTest::addColumn<QString>("change");   // made to the file between the runs
        QTest::addColumn<bool>("earlierForm"); // the journal as written before entries had ids
        QTest::newRow("unchanged file") << u"none"_qs << false;
        QTest::newRow("touched file: not resumed") << u"touched"_qs << false;
        // Same size and time: only the digest of its ends tells.
        QTest::newRow("file rewritten in place: not resumed") << u"rewritten ends"_qs << false;
        // Same size, time and ends: only the file's identity tells.
        QTest::newRow("file replaced: not resumed") << u"replaced middle"_qs << false;
        QTest::newRow("journal of the earlier form") << u"none"_qs << true;
    }

    void uploadCutShortGoesOnAtTheNextStart()
    {
        QFETCH(QString, change);
        QFETCH(bool, earlierForm);
        // Anything but "none" has to lead to the same end: the job is shown as failed and nothing
        // is sent. The cases differ in which property gives the change away.
        const bool fileChanged = change != u"none"_qs;
        // Three chunks of 1 MiB. The first is stored and the second held up, so the journal must
        // say offset 1048576.
        const qint64 size = 3 << 20;
        const QString file = videoFile(u"journey.webm"_qs, size);
        const QString journal = m_dir.filePath(u"journal-%1.json"_qs.arg(++m_journals));
        // The second chunk is held up: the app quits while it waits.
        m_server.post(
                u"/test/faults"_qs,
                {{u"put"_qs, QJsonArray {u"ok"_qs, u"429"_qs, u"429"_qs, u"429"_qs}}, {u"maxChunkSize"_qs, 1 << 20}});
        const qint64 playlist = seed({playlistSeed(u"Trips"_qs, u"2026-01-01T00:00:00Z"_qs)}).first();
        {
            const auto first = catalogWith({}, journal);
            UploadJob *job = first->sendVideo(playlist, file);
            // By the time the job waits for the server, the first chunk has been acknowledged and
            // its offset can be in the journal. Leaving the block then destroys the catalog, which
            // stands for quitting the app.
            QTRY_COMPARE_WITH_TIMEOUT(job->reason(), u"Waiting for the server"_qs, 20000);
            // The uploads' panel names the playlist.
            QTRY_COMPARE(job->playlistTitle(), u"Trips"_qs);
        }
        const QByteArray kept = fileBytes(journal);
        const QString uploadId = uploadLog().at(1)[u"uploadId"_qs].toString();
        QVERIFY(!uploadId.isEmpty());
        // The session's id and the offset are what the next start needs to go on. The token must
        // not be written, since the journal is a plain file; the next start uses the session it is
        // given.
        QVERIFY2(kept.contains(uploadId.toUtf8()) && kept.contains("\"offset\":1048576"), kept.constData());
        QVERIFY(!kept.contains(m_token.toUtf8()));

        if (earlierForm) {
            QJsonArray entries = QJsonDocument::fromJson(kept).array();
            QJsonObject entry = entries.at(0).toObject();
            QVERIFY(entry.contains(u"id"_qs));
            // Takes the id out again to get an entry as older journals have it. Such an entry has
            // to be taken up like any other.
            entry.remove(u"id"_qs);
            entries.replace(0, entry);
            writeFile(journal, QJsonDocument(entries).toJson());
        }

        // Empties the list of faults for chunks, as throttles left from the first run would hold
        // up the second.
        m_server.post(u"/test/faults"_qs, {{u"put"_qs, QJsonArray()}});
        const QDateTime modified = QFileInfo(file).lastModified();
        QByteArray bytes = fileBytes(file);
        QString written = file;
        if (change == u"rewritten ends"_qs) {
            // Inverting the bits of a byte always changes it, whatever random value it has. The
            // first byte lies in the part that the digest of the file's ends covers.
            bytes[0] = char(~bytes[0]);
        } else if (change == u"replaced middle"_qs) {
            // Byte 1572864, far from both ends, so the digest of the ends stays as it was. The
            // content is written to another file that then takes the old one's name, which gives a
            // file of another identity.
            bytes[size / 2] = char(~bytes[size / 2]);
            written = file + u".new"_qs;
        }
        if (change != u"touched"_qs && change != u"none"_qs) {
            QVERIFY(writeFile(written, bytes));
            if (written != file)
                QVERIFY(QFile::remove(file) && QFile::rename(written, file));
        }
        if (fileChanged) {
            QFile changed(file);
            QVERIFY(changed.open(QIODevice::ReadWrite));
            // Writing has set a new time, so the old one is put back, which leaves size and time
            // without a trace of the change. The touched file is the opposite case: same content,
            // a time 60 seconds later.
            QVERIFY(changed.setFileTime(change == u"touched"_qs ? modified.addSecs(60) : modified,
                                        QFileDevice::FileModificationTime));
        }
        const int requestsBefore = int(uploadLog().size());
        const int checksBefore = m_probes->checks.loadRelaxed();
        const auto second = catalogWith({}, journal);
        QAbstractItemModel *uploads = second->uploads();
        // The entry shows as a row at once, without the event loop, and also when the file was
        // changed: the user is to see what was not sent.
        QCOMPARE(uploads->rowCount(), 1);
        auto *job = uploads->data(uploads->index(0, 0), UploadListModel::JobRole).value<UploadJob *>();
        if (fileChanged) {
            QCOMPARE(job->state(), UploadJob::Failed);
            QCOMPARE(job->reason(), u"journey.webm was changed or replaced since it was queued; it was not sent."_qs);
            // The refused entry is dropped from the journal right away, so it does not fail again
            // at each start.
            QCOMPARE(fileBytes(journal), QByteArray("[]"));
            QCOMPARE(uploadLog().size(), requestsBefore);
            return;
        }
        QCOMPARE(job->playlistId(), playlist);
        QTRY_COMPARE(job->playlistTitle(), u"Trips"_qs);
        QCOMPARE(finished(job), UploadJob::Done);
        // Checked once, before its session began.
        QCOMPARE(m_probes->checks.loadRelaxed(), checksBefore);

        // Asked where it stands, then on from there: no new session.
        const QJsonArray log = uploadLog();
        // The journal's offset may be behind what the instance stored, so the first request asks.
        // Here both agree, and the chunk after it covers bytes 1048576 to 2097151, the second MiB.
        QCOMPARE(log.at(requestsBefore)[u"range"_qs].toString(), u"bytes */%1"_qs.arg(size));
        QCOMPARE(log.at(requestsBefore)[u"uploadId"_qs].toString(), uploadId);
        QCOMPARE(log.at(requestsBefore + 1)[u"range"_qs].toString(), u"bytes 1048576-2097151/%1"_qs.arg(size));
        const QJsonArray elements = serverPlaylist(playlist).value(u"elements"_qs).toArray();
        QCOMPARE(elements.size(), 1);
        QCOMPARE(serverVideo(qint64(elements.first()[u"videoId"_qs].toDouble())).value(u"sha256"_qs).toString(),
                 sha256Of(fileBytes(file)));
        QCOMPARE(fileBytes(journal), QByteArray("[]"));
    }

    // The instance holds the video, but adding it to its playlist waits
    // when the app quits: the next start adds it, and sends nothing again.
    void addToPlaylistCutShortIsFinishedAtTheNextStart()
    {
        const QString journal = m_dir.filePath(u"adding-%1.json"_qs.arg(++m_journals));
        const QString file = videoFile(u"almost.webm"_qs, 5000);
        const qint64 playlist = seed({playlistSeed(u"Trips"_qs, u"2026-01-01T00:00:00Z"_qs)}).first();
        // The video itself goes through; adding it to the playlist is put off for 600 seconds. The
        // one fault is used up in the first run, so the second run's add is answered at once.
        m_server.post(u"/test/faults"_qs, {{u"add"_qs, QJsonArray {u"429:600"_qs}}});
        {
            const auto first = catalogWith({}, journal);
            UploadJob *job = first->sendVideo(playlist, file);
            QTRY_COMPARE_WITH_TIMEOUT(job->reason(), u"Waiting for the server"_qs, 20000);
            QCOMPARE(job->state(), UploadJob::Running);
        }
        // The upload is complete although the job is still running: the instance has the video but
        // no playlist has it yet.
        const QJsonArray videos = m_server.state().value(u"videos"_qs).toArray();
        QCOMPARE(videos.size(), 1);
        const qint64 videoId = qint64(videos.first()[u"id"_qs].toDouble());
        const QJsonArray kept = QJsonDocument::fromJson(fileBytes(journal)).array();
        QCOMPARE(kept.size(), 1);
        // With the video's id in the journal the next start knows that just the last step is
        // missing. An entry without it would make the file be sent a second time.
        QCOMPARE(kept.first()[u"videoId"_qs].toInteger(), videoId);
        QVERIFY(serverPlaylist(playlist).value(u"elements"_qs).toArray().isEmpty());

        const qsizetype requestsBefore = uploadLog().size();
        const auto second = catalogWith({}, journal);
        QCOMPARE(second->uploads()->rowCount(), 1);
        auto *job =
                second->uploads()->data(second->uploads()->index(0, 0), UploadListModel::JobRole).value<UploadJob *>();
        QCOMPARE(finished(job), UploadJob::Done);
        // The log holds upload requests alone, so an unchanged length means that neither a
        // question nor a chunk was sent; adding to the playlist does not count there.
        QCOMPARE(uploadLog().size(), requestsBefore);
        const QJsonArray elements = serverPlaylist(playlist).value(u"elements"_qs).toArray();
        QCOMPARE(elements.size(), 1);
        QCOMPARE(qint64(elements.first()[u"videoId"_qs].toDouble()), videoId);
        // Still one video, and it is the element's one: the add was finished for the first copy.
        QCOMPARE(m_server.state().value(u"videos"_qs).toArray().size(), 1);
        QCOMPARE(fileBytes(journal), QByteArray("[]"));
    }

    // Cancelled while its video waits to go into the playlist: the video the
    // instance holds already is deleted, not left outside any playlist.
    void cancelWhileAddingDeletesTheSentVideo()
    {
        const qint64 playlist = seed({playlistSeed(u"Unwanted"_qs, u"2026-01-01T00:00:00Z"_qs)}).first();
        m_server.post(u"/test/faults"_qs, {{u"add"_qs, QJsonArray {u"429:600"_qs}}});
        const auto catalog = catalogWith();
        UploadJob *job = catalog->sendVideo(playlist, videoFile(u"unwanted.webm"_qs, 5000));
        QTRY_COMPARE_WITH_TIMEOUT(job->reason(), u"Waiting for the server"_qs, 20000);
        // The video has to be there before the cancel, otherwise an empty list at the end would
        // not show that it was deleted.
        QCOMPARE(m_server.state().value(u"videos"_qs).toArray().size(), 1);
        job->cancel();
        QCOMPARE(finished(job), UploadJob::Cancelled);
        QTRY_VERIFY_WITH_TIMEOUT(m_server.state().value(u"videos"_qs).toArray().isEmpty(), 20000);
    }

    // The instance holds the video, but adding it to its playlist fails for
    // a passing reason: the add is asked again after a back-off, and the
    // journal keeps the video's id meanwhile.
    void aPassingFailureOfThePlaylistAddIsWaitedOut()
    {
        const QString journal = m_dir.filePath(u"add-failing-%1.json"_qs.arg(++m_journals));
        const QString file = videoFile(u"patient.webm"_qs, 5000);
        const qint64 playlist = seed({playlistSeed(u"Patience"_qs, u"2026-01-01T00:00:00Z"_qs)}).first();
        // Two different passing answers, 503 and then 423, so the back-off has to go round twice
        // before the third request succeeds.
        m_server.post(u"/test/faults"_qs, {{u"add"_qs, QJsonArray {u"503"_qs, u"423"_qs}}});
        const auto catalog = catalogWith({}, journal);
        UploadJob *job = catalog->sendVideo(playlist, file);
        QTRY_COMPARE_WITH_TIMEOUT(job->reason(), u"Waiting for the server"_qs, 20000);
        QCOMPARE(QJsonDocument::fromJson(fileBytes(journal)).array().size(), 1);
        QCOMPARE(finished(job), UploadJob::Done);
        QCOMPARE(serverPlaylist(playlist).value(u"elements"_qs).toArray().size(), 1);
        QCOMPARE(fileBytes(journal), QByteArray("[]"));
    }

    // The instance holds the video, but refuses to add it to its playlist:
    // the job fails saying so, and retrying it only adds the video again,
    // where sending it anew would leave a second copy on the instance.
    void retryingARefusedPlaylistAddSendsNothingAgain()
    {
        const qint64 playlist = seed({playlistSeed(u"Refusing"_qs, u"2026-01-01T00:00:00Z"_qs)}).first();
        m_server.post(u"/test/faults"_qs, {{u"add"_qs, QJsonArray {u"403"_qs}}});
        const auto catalog = catalogWith();
        UploadJob *failed = catalog->sendVideo(playlist, videoFile(u"refused.webm"_qs, 5000));
        QCOMPARE(finished(failed), UploadJob::Failed);
        // The beginning says how far the job got, so the user does not take the video for lost;
        // the instance's own reason follows it.
        QVERIFY2(failed->reason().startsWith(u"The video was sent but could not be added to the playlist: "_qs),
                 qPrintable(failed->reason()));
        const qsizetype requestsBefore = uploadLog().size();

        // Gives a new job for the failed one, or null if there is nothing to retry, hence the
        // check before it is used.
        UploadJob *again = catalog->retryUpload(failed);
        QVERIFY(again);
        QCOMPARE(finished(again), UploadJob::Done);
        QCOMPARE(uploadLog().size(), requestsBefore);
        QCOMPARE(m_server.state().value(u"videos"_qs).toArray().size(), 1);
        QCOMPARE(serverPlaylist(playlist).value(u"elements"_qs).toArray().size(), 1);
        // The new job sent no bytes itself, yet its progress must read as complete, because the
        // whole file is on the instance.
        QCOMPARE(again->bytesDone(), again->bytesTotal());
    }

    // Two catalogs on one journal, as two app processes would have: neither
    // takes up the other's upload, and neither's change loses the other's.
    void aJournalSharedByTwoCatalogsKeepsEachOnesUploads()
    {
        const QString journal = m_dir.filePath(u"shared-%1.json"_qs.arg(++m_journals));
        const QList<qint64> playlists = seed({playlistSeed(u"One"_qs, u"2026-01-01T00:00:00Z"_qs),
                                              playlistSeed(u"Two"_qs, u"2026-01-01T00:00:00Z"_qs)});
        // The first catalog's second chunk waits for a long time.
        m_server.post(u"/test/faults"_qs,
                      {{u"put"_qs, QJsonArray {u"ok"_qs, u"429:600"_qs}}, {u"maxChunkSize"_qs, 1 << 20}});
        const QString held = videoFile(u"held.webm"_qs, 3 << 20);
        auto first = catalogWith({}, journal, 1);
        UploadJob *waiting = first->sendVideo(playlists[0], held);
        QTRY_COMPARE_WITH_TIMEOUT(waiting->reason(), u"Waiting for the server"_qs, 20000);

        {
            const auto second = catalogWith({}, journal);
            // The entry is in the journal file, but the catalog it belongs to still exists. Taking
            // it up as well would send the same file twice.
            QCOMPARE(second->uploads()->rowCount(), 0); // the first one's, under way
            UploadJob *own = second->sendVideo(playlists[1], videoFile(u"own.webm"_qs, 5000));
            // Queued by the first catalog after the second has written its own entry. When that
            // upload ends, the second catalog takes its entry out, and it has to do so in the file
            // as it is by then, not in the state it read earlier.
            const UploadJob *queued = first->sendVideo(playlists[0], videoFile(u"queued.webm"_qs, 6000));
            QCOMPARE(finished(own), UploadJob::Done);
            QCOMPARE(queued->state(), UploadJob::Queued);
        }
        QStringList files;
        for (const QJsonValue &entry : QJsonDocument::fromJson(fileBytes(journal)).array())
            files.append(QFileInfo(entry[u"file"_qs].toString()).fileName());
        // Both uploads of the first catalog are left, in the order they were sent; "own.webm"
        // finished and is gone.
        QCOMPARE(files, (QStringList {u"held.webm"_qs, u"queued.webm"_qs}));

        // Once the first is gone, its uploads are free to be taken up.
        first.reset();
        m_server.post(u"/test/faults"_qs, {{u"put"_qs, QJsonArray()}});
        const auto third = catalogWith({}, journal);
        QCOMPARE(third->uploads()->rowCount(), 2);
        for (int row = 0; row < 2; ++row)
            QCOMPARE(finished(third->uploads()
                                      ->data(third->uploads()->index(row, 0), UploadListModel::JobRole)
                                      .value<UploadJob *>()),
                     UploadJob::Done);
        // Both uploads are finished by the third catalog, so nothing may be left of any of the
        // three.
        QCOMPARE(fileBytes(journal), QByteArray("[]"));
        QCOMPARE(serverPlaylist(playlists[0]).value(u"elements"_qs).toArray().size(), 2);
        QCOMPARE(serverPlaylist(playlists[1]).value(u"elements"_qs).toArray().size(), 1);
    }

    void queuedUploadsAreSentAtTheNextStart_data()
    {
        QTest::addColumn<bool>("queuedFileChanged");
        QTest::newRow("unchanged files") << false;
        QTest::newRow("queued file changed: left out") << true;
    }

    void queuedUploadsAreSentAtTheNextStart()
    {
        QFETCH(bool, queuedFileChanged);
        const QString journal = m_dir.filePath(u"queued-%1.json"_qs.arg(++m_journals));
        const QStringList files {videoFile(u"first.webm"_qs, 3 << 20), videoFile(u"second.webm"_qs, 5000),
                                 videoFile(u"third.webm"_qs, 7000)};
        const QList<qint64> playlists = seed({playlistSeed(u"One"_qs, u"2026-01-01T00:00:00Z"_qs),
                                              playlistSeed(u"Two"_qs, u"2026-01-01T00:00:00Z"_qs)});
        // The first job's second chunk is held up: the app quits while the
        // other two wait in the queue.
        m_server.post(
                u"/test/faults"_qs,
                {{u"put"_qs, QJsonArray {u"ok"_qs, u"429"_qs, u"429"_qs, u"429"_qs}}, {u"maxChunkSize"_qs, 1 << 20}});
        {
            // One upload at a time: the first file holds the only place, and the others stay in
            // the queue until the catalog is gone.
            const auto first = catalogWith({}, journal, 1);
            UploadJob *running = first->sendVideo(playlists[0], files[0]);
            const UploadJob *queued = first->sendVideo(playlists[1], files[1]);
            first->sendVideo(playlists[0], files[2]);
            // A queued job cancelled before it starts leaves nothing behind.
            UploadJob *cancelled = first->sendVideo(playlists[1], videoFile(u"dropped.webm"_qs, 4096));
            cancelled->cancel();
            QCOMPARE(finished(cancelled), UploadJob::Cancelled);
            QTRY_COMPARE_WITH_TIMEOUT(running->reason(), u"Waiting for the server"_qs, 20000);
            QCOMPARE(queued->state(), UploadJob::Queued);
        }
        const QJsonArray kept = QJsonDocument::fromJson(fileBytes(journal)).array();
        // Four were sent and one of them cancelled. The three others are kept in the order of
        // their sending, which is the order they are to be sent in after the restart.
        QCOMPARE(kept.size(), 3);
        for (int i = 0; i < 3; ++i) {
            const QJsonObject entry = kept.at(i).toObject();
            QCOMPARE(entry.value(u"file"_qs).toString(), files[i]);
            QCOMPARE(entry.value(u"size"_qs).toInteger(), QFileInfo(files[i]).size());
            // Only the first had opened a session. The queued ones have no upload id, so the next
            // start begins them anew instead of asking where they stand.
            QCOMPARE(entry.value(u"uploadId"_qs).toString().isEmpty(), i > 0);
            QVERIFY(!entry.value(u"id"_qs).toString().isEmpty());
        }
        QCOMPARE(kept.at(1)[u"playlistId"_qs].toInteger(), playlists[1]);
        QVERIFY(!fileBytes(journal).contains(m_token.toUtf8()));

        m_server.post(u"/test/faults"_qs, {{u"put"_qs, QJsonArray()}});
        if (queuedFileChanged)
            writeFile(files[1], randomBytes(6000));
        const auto second = catalogWith({}, journal);
        QAbstractItemModel *uploads = second->uploads();
        // The jobs are collected before any is waited for, since waiting runs the event loop and
        // the list may change during it.
        QList<UploadJob *> requeued;
        QStringList requeuedFiles;
        for (int row = 0; row < uploads->rowCount(); ++row) {
            auto *job = uploads->data(uploads->index(row, 0), UploadListModel::JobRole).value<UploadJob *>();
            if (job->state() == UploadJob::Failed) // the changed file, shown as not sent
                continue;
            requeued.append(job);
            requeuedFiles.append(job->file());
        }
        const QStringList expected = queuedFileChanged ? QStringList {files[0], files[2]} : files;
        QCOMPARE(requeuedFiles, expected);
        // Three rows in both cases: the changed file is not sent but still shown, as failed.
        QCOMPARE(uploads->rowCount(), files.size());
        for (UploadJob *job : std::as_const(requeued))
            QCOMPARE(finished(job), UploadJob::Done);
        QCOMPARE(fileBytes(journal), QByteArray("[]"));

        // Each went to its own playlist, as it was.
        QHash<QString, qint64> playlistOf;
        for (qint64 playlist : playlists) {
            for (const QJsonValue &element : serverPlaylist(playlist).value(u"elements"_qs).toArray())
                playlistOf.insert(serverVideo(qint64(element[u"videoId"_qs].toDouble())).value(u"sha256"_qs).toString(),
                                  playlist);
        }
        // With the second file changed two videos are expected; its new content must not have been
        // sent under the old entry.
        QCOMPARE(playlistOf.size(), expected.size());
        QCOMPARE(playlistOf.value(sha256Of(fileBytes(files[0]))), playlists[0]);
        QCOMPARE(playlistOf.value(sha256Of(fileBytes(files[2]))), playlists[0]);
        if (!queuedFileChanged)
            QCOMPARE(playlistOf.value(sha256Of(fileBytes(files[1]))), playlists[1]);
    }

    void videoNames_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("name");

        // Only the last extension is taken off; "final" stays part of the name.
        QTest::newRow("base name") << u"/v/My holiday.final.webm"_qs << u"My holiday.final"_qs;
        QTest::newRow("trimmed") << u"/v/  spaced  .mp4"_qs << u"spaced"_qs;
        // Two characters are too few, so an underscore brings the name to three. A file called
        // just ".mp4" has nothing left after its extension is removed and becomes three
        // underscores.
        QTest::newRow("padded") << u"/v/ab.mp4"_qs << u"ab_"_qs;
        QTest::newRow("nothing but an extension") << u"/v/.mp4"_qs << u"___"_qs;
        // The upper bound is 120: from 130 letters the first 120 are kept.
        QTest::newRow("cut") << u"/v/%1.mp4"_qs.arg(QString(130, u'x')) << QString(120, u'x');
        // 119 letters and an emoji: cut by characters, not UTF-16 units.
        QTest::newRow("cut by characters")
                << u"/v/%1\U0001F600zz.mp4"_qs.arg(QString(119, u'y')) << QString(119, u'y') + u"\U0001F600"_qs;
    }

    void videoNames()
    {
        QFETCH(QString, file);
        QFETCH(QString, name);
        // A static function without a server or a file: the names in the table are never opened,
        // so they need not exist.
        QCOMPARE(PeerTubeCatalog::videoNameOf(file), name);
    }
};

// Runs the tests with a QCoreApplication, which gives the event loop that the network needs
// without asking for a display; QImage works without one. The class is declared in this source
// file, so moc's output has to be included after it.
QTEST_GUILESS_MAIN(TestPeerTubeCatalog)
#include "tst_peertube_catalog.moc"
