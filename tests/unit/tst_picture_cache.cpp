/*
 * Fetches one seeded thumbnail through the app's picture cache and tells a cached answer from a
 * fetched one in two ways: by the reply's own from-cache attribute and by the count the test
 * server keeps. Setup stores the thumbnail's address for the test. The test then uses two caches
 * made on the same folder, the second standing for the next start of the app.
 */
#include "app/picture_cache.h"
#include "peertube_test_server.h"

#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// The pictures the screens fetch from an instance are kept on disk: asked
// again in the same run or the next one, they come from the cache while the
// server says they are fresh.
class TestPictureCache : public QObject {
    Q_OBJECT

private:
    PeerTubeTestServer m_server;
    QUrl m_thumbnail;

    struct Fetched {
        QByteArray body;
        bool fromCache = false;
    };

    // A timeout after ten seconds or a network error gives an empty body with fromCache false, so
    // a caller must check the body before reading false as a real download. Body and flag are
    // copied out while owner, passed to the factory as parent, still lives.
    static Fetched fetch(QQmlNetworkAccessManagerFactory &factory, const QUrl &address)
    {
        QObject owner;
        QNetworkAccessManager *manager = factory.create(&owner);
        QNetworkRequest request(address);
        request.setSslConfiguration(TestHttpsServer::clientConfiguration());
        QNetworkReply *reply = manager->get(request);
        QSignalSpy finished(reply, &QNetworkReply::finished);
        if (!finished.wait(10000) || reply->error() != QNetworkReply::NoError)
            return {};
        return {reply->readAll(), reply->attribute(QNetworkRequest::SourceIsFromCacheAttribute).toBool()};
    }

    // A missing count reads as -1, which cannot pass for a real one.
    int thumbnailFetches() { return m_server.state().value(u"thumbnailFetches"_qs).toInt(-1); }

private slots:
    void initTestCase()
    {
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
};

QTEST_GUILESS_MAIN(TestPictureCache)
#include "tst_picture_cache.moc"
