#include "real_peertube.h"

#include <QDir>
#include <QProcess>
#include <QTest>

// The screenshot tour, in the real app under Xvfb, on a real PeerTube
// server: what it made there is then looked at through the server's API.
// Its pictures stay in the build folder (interop-tour/) as the run's record.
class TestRealPeerTubeTour : public QObject {
    Q_OBJECT

private:
    RealPeerTube m_server;
    QString m_token;

    QJsonArray adminPlaylists()
    {
        return m_server.get(u"/api/v1/accounts/admin/video-playlists?count=100&sort=-createdAt"_qs, m_token)
                .object()
                .value(u"data")
                .toArray();
    }

private slots:
    void initTestCase()
    {
        if (const QString missing = RealPeerTube::missing(); !missing.isEmpty())
            QSKIP(qPrintable(missing));
        m_token = m_server.tokenOf(u"admin"_qs, RealPeerTube::adminPassword);
        QVERIFY(!m_token.isEmpty());
        // A tour that failed on this server, in an earlier run, left what it
        // made: its search and counts would find those too.
        const QStringList tourTitles {u"Late show"_qs, u"Evening news"_qs, u"Morning show"_qs, u"Weekend sports"_qs};
        for (const QJsonValue &playlist : adminPlaylists()) {
            if (tourTitles.contains(playlist[u"displayName"_qs].toString()))
                m_server.removeWithItsVideos(playlist[u"id"_qs].toInteger(), m_token);
        }
    }

    void tourLeavesWhatItMadeOnTheServer()
    {
        qint64 before = 0;
        for (const QJsonValue &playlist : adminPlaylists())
            before = std::max(before, playlist[u"id"_qs].toInteger());

        const QString pictures = QStringLiteral(QUORVELL_INTEROP_TOUR_DIR);
        QDir(pictures).removeRecursively();
        QProcess tour;
        tour.setProcessChannelMode(QProcess::ForwardedChannels);
        tour.start(u"xvfb-run"_qs,
                   {u"-a"_qs, u"-s"_qs, u"-screen 0 1280x800x24"_qs, QStringLiteral(QUORVELL_TOUR), u"--peertube"_qs,
                    m_server.instance().toString(), pictures});
        QVERIFY(tour.waitForFinished(300'000));
        QCOMPARE(tour.exitStatus(), QProcess::NormalExit);
        QCOMPARE(tour.exitCode(), 0);
        QVERIFY(QFileInfo::exists(pictures + u"/20-video-sent.png"_qs));

        // What the tour made: its seeded playlists, the one made through the
        // form with a picture, and the video sent from the preview.
        QHash<QString, QJsonObject> made;
        for (const QJsonValue &playlist : adminPlaylists()) {
            if (playlist[u"id"_qs].toInteger() > before)
                made.insert(playlist[u"displayName"_qs].toString(), playlist.toObject());
        }
        QCOMPARE(made.size(), 4);
        QVERIFY(!made.value(u"Late show"_qs).value(u"thumbnailPath").toString().isEmpty());
        QVERIFY(!made.value(u"Weekend sports"_qs).value(u"thumbnailPath").toString().isEmpty());
        QCOMPARE(made.value(u"Morning show"_qs).value(u"videosLength").toInt(), 1);
        QCOMPARE(made.value(u"Evening news"_qs).value(u"videosLength").toInt(), 2);
        // The tour moved the video it sent (the newer one) to the front.
        const QList<qint64> evening =
                m_server.videosOf(made.value(u"Evening news"_qs).value(u"id").toInteger(), m_token);
        QCOMPARE(evening.size(), 2);
        QCOMPARE_GT(evening.first(), evening.last());
        QCOMPARE(m_server.fetch(QUrl(made.value(u"Late show"_qs).value(u"thumbnailPath").toString())).status, 200);

        for (const QJsonObject &playlist : std::as_const(made))
            m_server.removeWithItsVideos(playlist.value(u"id").toInteger(), m_token);
    }
};

QTEST_GUILESS_MAIN(TestRealPeerTubeTour)
#include "tst_real_peertube_tour.moc"
