#include "app/picture_cache.h"
#include "peertube_test_server.h"

#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// The pictures the screens fetch from an instance are kept on disk: asked
// again in the same run or the next one, they come from the cache while the
// server says they are fresh. The instance names their addresses, so they
// are held to HTTPS, carry no credential, and have a size cap.
class TestPictureCache : public QObject {
    Q_OBJECT

private:
    PeerTubeTestServer m_server;
    QUrl m_thumbnail;
    // An instance on loopback over plain HTTP, and two other hosts.
    TestHttpsServer m_plainInstance {TestHttpsServer::Plain};
    TestHttpsServer m_plainOther {TestHttpsServer::Plain};
    TestHttpsServer m_otherHttps;
    static constexpr QByteArrayView picture = "picture bytes";
    // Small enough that the disk cache would keep it, were it fetched whole.
    static constexpr qint64 hugeBytes = 48 * 1024 * 1024;

    struct Fetched {
        QByteArray body;
        bool fromCache = false;
        QString problem;
    };

    // As if the session's token were on the request: it must not go out.
    static Fetched fetch(QQmlNetworkAccessManagerFactory &factory, const QUrl &address)
    {
        QObject owner;
        QNetworkAccessManager *manager = factory.create(&owner);
        QNetworkRequest request(address);
        request.setSslConfiguration(TestHttpsServer::clientConfiguration());
        request.setRawHeader("Authorization", "Bearer session-token");
        QNetworkReply *reply = manager->get(request);
        QSignalSpy finished(reply, &QNetworkReply::finished);
        if (!finished.wait(30000))
            return {{}, false, u"no answer"_qs};
        if (reply->error() != QNetworkReply::NoError)
            return {{}, false, reply->errorString()};
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status != 200)
            return {{}, false, u"HTTP status %1"_qs.arg(status)};
        return {reply->readAll(), reply->attribute(QNetworkRequest::SourceIsFromCacheAttribute).toBool(), {}};
    }

    QUrl at(const TestHttpsServer &server, const QString &path) { return server.baseUrl().resolved(QUrl(path)); }

    // A missing count reads as -1, which cannot pass for a real one.
    int thumbnailFetches() { return m_server.state().value(u"thumbnailFetches"_qs).toInt(-1); }

private slots:
    void initTestCase()
    {
        for (TestHttpsServer *server : {&m_plainInstance, &m_plainOther, &m_otherHttps}) {
            QVERIFY(server->listen());
            server->setResponse(u"/picture.png"_qs, {200, picture.toByteArray(), {}, 0, true, true});
        }
        for (TestHttpsServer *server : {&m_otherHttps, &m_plainInstance})
            server->setResponse(u"/to-http"_qs, {302, {}, at(m_plainOther, u"/picture.png"_qs).toEncoded()});
        m_otherHttps.setResponse(u"/to-https"_qs, {302, {}, at(m_otherHttps, u"/picture.png"_qs).toEncoded()});
        // A chain of redirects, one more than is followed, to the picture.
        const int hops = PictureCache::maximumRedirects + 1;
        for (int hop = 0; hop < hops; ++hop) {
            m_otherHttps.setResponse(u"/hop%1"_qs.arg(hop),
                                     {302, {}, at(m_otherHttps, u"/hop%1"_qs.arg(hop + 1)).toEncoded()});
        }
        m_otherHttps.setResponse(u"/hop%1"_qs.arg(hops), {200, picture.toByteArray(), {}});
        m_otherHttps.setResponse(u"/huge"_qs, {200, {}, {}, hugeBytes, false, true});
        QVERIFY(m_server.start(true));
        m_server.post(u"/test/seed"_qs,
                      QJsonObject {{u"playlists"_qs,
                                    QJsonArray {QJsonObject {{u"displayName"_qs, u"Evening news"_qs},
                                                             {u"updatedAt"_qs, u"2026-12-01T10:00:00Z"_qs},
                                                             {u"thumbnail"_qs, true}}}}});
        const QJsonArray playlists = m_server.state().value(u"playlists"_qs).toArray();
        QCOMPARE(playlists.size(), 1);
        m_thumbnail = m_server.instance().resolved(QUrl(playlists.first()[u"thumbnailPath"_qs].toString()));
    }

    void aFetchedPictureComesFromTheDiskThereafterEvenInTheNextRun()
    {
        QTemporaryDir folder;
        PictureCache thisRun(folder.path());
        const Fetched first = fetch(thisRun, m_thumbnail);
        QVERIFY(!first.body.isEmpty());
        QVERIFY(!first.fromCache);
        QCOMPARE(thumbnailFetches(), 1);

        const Fetched again = fetch(thisRun, m_thumbnail);
        QVERIFY(again.fromCache);
        QCOMPARE(again.body, first.body);

        PictureCache nextRun(folder.path());
        const Fetched afterRestart = fetch(nextRun, m_thumbnail);
        QVERIFY(afterRestart.fromCache);
        QCOMPARE(afterRestart.body, first.body);
        // Three fetches through two caches, yet the count is still 1.
        QCOMPARE(thumbnailFetches(), 1);
    }

    void onlySafePicturesAreFetchedAndKept_data()
    {
        QTest::addColumn<QUrl>("address");
        QTest::addColumn<bool>("fetched");
        QTest::newRow("http from the instance on loopback") << at(m_plainInstance, u"/picture.png"_qs) << true;
        QTest::newRow("http from another host") << at(m_plainOther, u"/picture.png"_qs) << false;
        QTest::newRow("https from another host") << at(m_otherHttps, u"/picture.png"_qs) << true;
        QTest::newRow("redirect to http") << at(m_otherHttps, u"/to-http"_qs) << false;
        QTest::newRow("redirect from the instance to http") << at(m_plainInstance, u"/to-http"_qs) << false;
        QTest::newRow("redirect to https") << at(m_otherHttps, u"/to-https"_qs) << true;
        QTest::newRow("as many redirects as followed") << at(m_otherHttps, u"/hop1"_qs) << true;
        QTest::newRow("one redirect too many") << at(m_otherHttps, u"/hop0"_qs) << false;
        QTest::newRow("larger than the cap") << at(m_otherHttps, u"/huge"_qs) << false;
    }

    void onlySafePicturesAreFetchedAndKept()
    {
        QFETCH(QUrl, address);
        QFETCH(bool, fetched);
        QTemporaryDir folder;
        PictureCache cache(folder.path(), m_plainInstance.baseUrl());
        const Fetched result = fetch(cache, address);
        QCOMPARE(result.body, fetched ? picture.toByteArray() : QByteArray());
        QVERIFY2(fetched == result.problem.isEmpty(), qPrintable(result.problem));
        QVERIFY(!m_otherHttps.lastRequestHead().toLower().contains("authorization"));
        QVERIFY(!m_plainInstance.lastRequestHead().toLower().contains("authorization"));
        QCOMPARE(m_plainOther.requestCount(), 0);
        // Abandoned early: what was sent of the huge picture is at most
        // twice the cap (what the reply takes off the socket) and what the
        // loopback's socket buffers hold, far from all of it.
        QCOMPARE_LT(m_otherHttps.streamedBytesSent(), hugeBytes * 2 / 3);

        // Nothing of a refused picture is kept.
        if (!fetched) {
            QNetworkDiskCache disk;
            disk.setCacheDirectory(folder.path());
            QVERIFY(!disk.metaData(address).isValid());
        }
    }
};

QTEST_GUILESS_MAIN(TestPictureCache)
#include "tst_picture_cache.moc"
