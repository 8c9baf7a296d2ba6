#include "peertube_upload_bench.h"
#include "timed_bench_row.h"

#include <QDir>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

namespace {

PeerTubeUploadBench::Options smallRun(const QString &folder, const QString &sendTool)
{
    return {sendTool,        QStringLiteral(QUORVELL_SOURCE_DIR "/tests/servers/peertube/peertube_server.mjs"),
            folder,          QStringLiteral(QUORVELL_FIXTURES_DIR "/media/clip-320x180.webm"),
            qint64(6) << 20, 2};
}

} // namespace

class TestPeerTubeUploadBench : public QObject {
    Q_OBJECT

private slots:
    void uploadsAndPutsInTurnAndCleansUp()
    {
        QTemporaryDir folder;
        const QList<BenchRow> rows =
                PeerTubeUploadBench(smallRun(folder.path(), QStringLiteral(QUORVELL_PEERTUBE_SEND))).run();

        // The wall time, then the processor time.
        QCOMPARE(rows.size(), 2);
        verifyTimedRow(rows.mid(0, 1), 1.15, {u"app"_qs, u"floor"_qs, u"ratios"_qs}, 2);
        verifyTimedRow(rows.mid(1), 1.25, {u"app"_qs, u"floor"_qs, u"ratios"_qs}, 2);
        QVERIFY(rows.at(1).measure.startsWith(u"processor time"_qs));
        if (QTest::currentTestFailed())
            return;
        // The source, the app-data folders and the server's uploads are
        // gone; the throw-away home may stay.
        QStringList left = QDir(folder.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
        left.removeAll(u"home"_qs);
        QCOMPARE(left, QStringList {});
    }

    // Through the relay both pay its round trips: a connection and one
    // exchange at least, 80 ms. Only the wall time gets a row there.
    void throughADelayingRelayGivesTheLinkRow()
    {
        QTemporaryDir folder;
        PeerTubeUploadBench::Options options = smallRun(folder.path(), QStringLiteral(QUORVELL_PEERTUBE_SEND));
        options.roundTrip = std::chrono::milliseconds(40);
        const QList<BenchRow> rows = PeerTubeUploadBench(options).run();

        verifyTimedRow(rows, 1.10, {u"app"_qs, u"floor"_qs, u"ratios"_qs}, 2);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(rows.first().platform, u"40 ms round trip (HTTP)"_qs);
        for (const QString &who : {u"app"_qs, u"floor"_qs}) {
            for (const QJsonValue &ms : rows.first().samples[who].toArray())
                QVERIFY2(ms.toDouble() >= 80, qPrintable(who + u" "_qs + QString::number(ms.toDouble())));
        }
    }

    void aSenderThatFailsGivesNoRow()
    {
        // No figure may stand for an upload that did not happen.
        QTemporaryDir folder;
        QVERIFY(PeerTubeUploadBench(smallRun(folder.path(), u"false"_qs)).run().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestPeerTubeUploadBench)
#include "tst_peertube_upload_bench.moc"
