#include "fake_video_probe.h"
#include "loopback_relay.h"
#include "platform/peertube/peertube_catalog.h"
#include "platform/peertube/peertube_sign_in_provider.h"
#include "real_peertube.h"
#include "send_process.h"
#include "sign_in_answer.h"
#include "test_files.h"

#include <QCryptographicHash>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr qint64 mib = qint64(1) << 20;

QByteArray sha256Of(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

} // namespace

// Sending videos to a real PeerTube server the way the app does, in a
// process of its own (peertube-send), and removing them with the app's
// catalog: what the server holds afterwards is fetched back and compared
// byte for byte with what was sent. The catalog's search and edits are
// checked there too.
class TestRealPeerTubeUpload : public QObject {
    Q_OBJECT

private:
    RealPeerTube m_server;
    QString m_token; // the admin's, for the checks
    QTemporaryDir m_dir;
    QList<qint64> m_playlists; // removed again at the end

    qint64 newPlaylist(const QString &title)
    {
        const qint64 id = m_server.createPlaylist(m_token, title);
        if (id != 0)
            m_playlists.append(id);
        return id;
    }

    // The one video in playlist matches bytes; its id, or 0.
    qint64 checkTheServerHolds(qint64 playlist, const QByteArray &bytes)
    {
        const QList<qint64> videos = m_server.videosOf(playlist, m_token);
        if (videos.size() != 1) {
            qWarning("The playlist holds %lld videos", qint64(videos.size()));
            return 0;
        }
        const QByteArray stored = m_server.storedFile(videos.first(), m_token);
        if (stored.size() != bytes.size() || sha256Of(stored) != sha256Of(bytes)) {
            qWarning("The server keeps %lld bytes, not the %lld sent", qint64(stored.size()), qint64(bytes.size()));
            return 0;
        }
        return videos.first();
    }

    // The app's catalog of the instance, signed in as the admin; its upload
    // journal in folder (under the test's own).
    std::unique_ptr<PeerTubeCatalog> signedInCatalog(const QString &folder)
    {
        auto session = std::make_shared<PeerTubeSession>(m_server.instance());
        PeerTubeSignInProvider provider(session);
        if (answerOf(provider.signIn(u"admin"_qs, RealPeerTube::adminPassword)).outcome != SignInReply::Accepted)
            return nullptr;
        PeerTubeSettings settings;
        settings.instance = m_server.instance();
        return std::make_unique<PeerTubeCatalog>(
                session, settings, [] { return std::make_unique<FakeVideoProbe>(); },
                m_dir.filePath(folder + u"/peertube-uploads.json"_qs));
    }

    static CatalogReply::Outcome answered(CatalogReply *reply)
    {
        if (!reply->isFinished())
            QSignalSpy(reply, &CatalogReply::finished).wait(30000);
        return reply->outcome();
    }

    // The titles of the rows a model holds now.
    static QStringList titlesOf(const QAbstractItemModel &model)
    {
        const int role = model.roleNames().key("title", -1);
        QStringList titles;
        for (int row = 0; row < model.rowCount(); ++row)
            titles.append(model.index(row, 0).data(role).toString());
        return titles;
    }

    // A real video of about size bytes (noise, so that it does not
    // compress), made with the ffmpeg tool.
    QString makeVideo(const QString &name, qint64 size)
    {
        const QString file = m_dir.filePath(name);
        const int seconds = int(std::max<qint64>(1, size / (5 * mib)));
        QProcess ffmpeg;
        ffmpeg.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        ffmpeg.start(u"ffmpeg"_qs,
                     {u"-v"_qs, u"error"_qs, u"-y"_qs, u"-f"_qs, u"lavfi"_qs, u"-i"_qs,
                      u"testsrc=size=640x360:rate=25,noise=alls=100:allf=t"_qs, u"-t"_qs, QString::number(seconds),
                      u"-c:v"_qs, u"mpeg4"_qs, u"-q:v"_qs, u"2"_qs, file});
        if (!ffmpeg.waitForFinished(300'000) || ffmpeg.exitCode() != 0)
            return {};
        return file;
    }

private slots:
    void initTestCase()
    {
        if (const QString missing = RealPeerTube::missing(); !missing.isEmpty())
            QSKIP(qPrintable(missing));
        QVERIFY(m_dir.isValid());
        m_token = m_server.tokenOf(u"admin"_qs, RealPeerTube::adminPassword);
        QVERIFY(!m_token.isEmpty());
        // Searches and counts here would find what a cut-off run left.
        m_server.removeLeftovers(u"Interop "_qs, m_token);
    }

    void cleanupTestCase()
    {
        for (const qint64 playlist : std::as_const(m_playlists))
            m_server.removeWithItsVideos(playlist, m_token);
    }

    // A small video goes in whole; the app's catalog then removes it from
    // its playlist, and the playlist.
    void smallVideoGoesInAndIsRemoved()
    {
        const qint64 playlist = newPlaylist(u"Interop small"_qs);
        QVERIFY(playlist != 0);
        const QString clip = QStringLiteral(QUORVELL_FIXTURES_DIR "/media/clip-320x180.webm");
        {
            SendProcess send(m_server.instance(), m_dir.filePath(u"small"_qs),
                             {u"--playlist"_qs, QString::number(playlist), clip}, RealPeerTube::adminPassword);
            QTRY_VERIFY_WITH_TIMEOUT(send.finished(), 120000);
            QVERIFY2(send.succeeded(), qPrintable(send.output()));
        }
        QVERIFY(checkTheServerHolds(playlist, fileBytes(clip)) != 0);

        const std::unique_ptr<PeerTubeCatalog> catalog = signedInCatalog(u"small-catalog"_qs);
        QVERIFY(catalog);
        const qint64 entry = m_server.get(u"/api/v1/video-playlists/%1/videos"_qs.arg(playlist), m_token)
                                     .object()
                                     .value(u"data")
                                     .toArray()
                                     .first()[u"id"_qs]
                                     .toInteger();
        QCOMPARE(answered(catalog->removeVideo(playlist, entry)), CatalogReply::Done);
        QCOMPARE(m_server.videosOf(playlist, m_token), QList<qint64>());
        QCOMPARE(answered(catalog->removePlaylist(playlist)), CatalogReply::Done);
        QCOMPARE(m_server.get(u"/api/v1/video-playlists/%1"_qs.arg(playlist), m_token).status, 404);
    }

    // The catalog's search is the instance's own: part of a word, in any
    // case, narrows the account's playlists (the instance's answer is
    // checked against an unfiltered one); an edit renames a playlist and
    // gives it a picture, as the server then says.
    void aPlaylistIsFoundAndEditedThroughTheCatalog()
    {
        const qint64 wanted = newPlaylist(u"Interop Matinees"_qs);
        QVERIFY(wanted != 0);
        QVERIFY(newPlaylist(u"Interop evening"_qs) != 0);
        const auto totalOf = [this](const QString &query) {
            return m_server.get(u"/api/v1/accounts/admin/video-playlists?count=1"_qs + query, m_token)
                    .object()
                    .value(u"total")
                    .toInt();
        };
        QCOMPARE(totalOf(u"&search=MATIN"_qs), 1);
        QCOMPARE_GE(totalOf({}), 2);

        const std::unique_ptr<PeerTubeCatalog> catalog = signedInCatalog(u"edit-catalog"_qs);
        QVERIFY(catalog);
        QAbstractItemModel &rows = *catalog->playlists();
        catalog->setPlaylistSearch(u"MATIN"_qs);
        QTRY_COMPARE_WITH_TIMEOUT(titlesOf(rows), QStringList {u"Interop Matinees"_qs}, 30000);

        const QString picture = QStringLiteral(QUORVELL_FIXTURES_DIR "/pictures/red-64x48.png");
        QCOMPARE(answered(catalog->updatePlaylist(wanted, u"Interop Sunday matinees"_qs, picture)), CatalogReply::Done);
        const QJsonObject stored = m_server.get(u"/api/v1/video-playlists/%1"_qs.arg(wanted), m_token).object();
        QCOMPARE(stored.value(u"displayName").toString(), u"Interop Sunday matinees"_qs);
        const QString thumbnail = stored.value(u"thumbnailPath").toString();
        QVERIFY(!thumbnail.isEmpty());
        QCOMPARE(m_server.fetch(QUrl(thumbnail)).status, 200);
        QTRY_COMPARE_WITH_TIMEOUT(titlesOf(rows), QStringList {u"Interop Sunday matinees"_qs}, 30000);
    }

    // Killed in the middle of a chunk and started again, the send goes on
    // from the journal and the server ends up with the file as it is.
    void killedMidChunkTheFileStillArrivesWhole()
    {
        const QString file = makeVideo(u"large.mp4"_qs, 100 * mib);
        QVERIFY2(!file.isEmpty(), "ffmpeg makes the video");
        const QByteArray bytes = fileBytes(file);
        QVERIFY2(bytes.size() >= 80 * mib, qPrintable(QString::number(bytes.size())));
        const qint64 playlist = newPlaylist(u"Interop large"_qs);
        QVERIFY(playlist != 0);
        const QString appData = m_dir.filePath(u"large"_qs);
        {
            SendProcess first(m_server.instance(), appData, {u"--playlist"_qs, QString::number(playlist), file},
                              RealPeerTube::adminPassword);
            QTRY_VERIFY_WITH_TIMEOUT(first.lastProgress() > bytes.size() / 3 || first.finished(), 180000);
            QVERIFY2(!first.finished(), qPrintable(first.output()));
            first.process().kill();
            QVERIFY(first.process().waitForFinished(10000));
            QCOMPARE(first.process().exitStatus(), QProcess::CrashExit);
        }
        {
            SendProcess second(m_server.instance(), appData, {}, RealPeerTube::adminPassword);
            // Killed once its last chunk had left, the server is still
            // processing that chunk and answers 503 with Retry-After: 300,
            // which the send waits out (at most 600 s) before asking again.
            QTRY_VERIFY_WITH_TIMEOUT(second.finished(), 700000);
            QVERIFY2(second.succeeded(), qPrintable(second.output()));
        }
        QVERIFY(checkTheServerHolds(playlist, bytes) != 0);
    }

    // The server answers 423 Locked while it still holds an earlier request
    // of the upload: the send waits that out instead of failing.
    void lockedUploadIsWaitedOut()
    {
        const QString file = makeVideo(u"held.mp4"_qs, 16 * mib);
        QVERIFY2(!file.isEmpty(), "ffmpeg makes the video");
        const QByteArray bytes = fileBytes(file);
        const qint64 playlist = newPlaylist(u"Interop locked"_qs);
        QVERIFY(playlist != 0);
        LoopbackRelay relay(quint16(m_server.instance().port()));
        relay.cutAfter(3 * mib);
        QVERIFY(relay.port() != 0);
        QUrl throughRelay = m_server.instance();
        throughRelay.setPort(relay.port());
        {
            SendProcess send(throughRelay, m_dir.filePath(u"locked"_qs),
                             {u"--playlist"_qs, QString::number(playlist), file}, RealPeerTube::adminPassword);
            QTRY_VERIFY_WITH_TIMEOUT(send.finished(), 300000);
            QVERIFY2(relay.cut(), "the relay cut a request short");
            QVERIFY2(relay.lockedAnswers() > 0, "the server answered 423 Locked");
            QVERIFY2(send.succeeded(), qPrintable(send.output()));
        }
        QVERIFY(checkTheServerHolds(playlist, bytes) != 0);
    }
};

QTEST_GUILESS_MAIN(TestRealPeerTubeUpload)
#include "tst_real_peertube_upload.moc"
