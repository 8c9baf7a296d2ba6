#include "parallel_upload_bench.h"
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
    // exchange at least, 80 ms. Only the wall time gets rows there: the
    // sending once signed in against curl's PUT, with its goal, and the
    // whole run beside it, which holds the sending.
    void throughADelayingRelayGivesTheLinkRows()
    {
        QTemporaryDir folder;
        PeerTubeUploadBench::Options options = smallRun(folder.path(), QStringLiteral(QUORVELL_PEERTUBE_SEND));
        options.roundTrip = std::chrono::milliseconds(40);
        const QList<BenchRow> rows = PeerTubeUploadBench(options).run();

        QCOMPARE(rows.size(), 2);
        verifyTimedRow(rows.mid(0, 1), 1.10, {u"app"_qs, u"floor"_qs, u"ratios"_qs}, 2);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(rows.at(0).measure.endsWith(u"once signed in"_qs));
        QCOMPARE(rows.at(1).goalKind, BenchRow::Goal::None);
        for (const BenchRow &row : rows) {
            QCOMPARE(row.platform, u"40 ms round trip (HTTP)"_qs);
            for (const QString &who : {u"app"_qs, u"floor"_qs}) {
                for (const QJsonValue &ms : row.samples[who].toArray())
                    QVERIFY2(ms.toDouble() >= 80, qPrintable(who + u" "_qs + QString::number(ms.toDouble())));
            }
        }
        const QJsonArray sending = rows.at(0).samples[u"app"_qs].toArray();
        const QJsonArray whole = rows.at(1).samples[u"app"_qs].toArray();
        QCOMPARE(sending.size(), whole.size());
        for (qsizetype i = 0; i < sending.size(); ++i)
            QVERIFY(sending.at(i).toDouble() < whole.at(i).toDouble());
    }

    // Through a relay that limits each connection: the catalog's number at
    // once against xargs -P as many, with its goal, and one at a time beside
    // it, reported only. No figure beats what the rate allows: at once, one
    // file's size over it; one at a time, every file's.
    void severalAtOnceThroughARateLimitGiveBothRows()
    {
        QTemporaryDir folder;
        ParallelUploadBench::Options options;
        options.sendTool = QStringLiteral(QUORVELL_PEERTUBE_SEND);
        options.serverScript = QStringLiteral(QUORVELL_SOURCE_DIR "/tests/servers/peertube/peertube_server.mjs");
        options.scratchFolder = folder.path();
        options.clip = QStringLiteral(QUORVELL_FIXTURES_DIR "/media/clip-320x180.webm");
        options.files = 3;
        options.sizeBytes = qint64(2) << 20;
        options.bytesPerSecond = qint64(4) << 20;
        options.parallel = 3;
        const QList<BenchRow> rows = ParallelUploadBench(options).run();

        QCOMPARE(rows.size(), 2);
        verifyTimedRow(rows.mid(0, 1), 1.15, {u"app"_qs, u"floor"_qs, u"ratios"_qs}, 1);
        QVERIFY(rows.at(0).measure.contains(u"3 at once"_qs));
        QVERIFY(rows.at(1).measure.contains(u"1 at once"_qs));
        QCOMPARE(rows.at(1).goalKind, BenchRow::Goal::None);
        if (QTest::currentTestFailed())
            return;
        // Less what a full bucket lets through at once (a fiftieth of a
        // second's worth) on each connection.
        const double fileMs = double(options.sizeBytes - options.bytesPerSecond / 50) * 1000 / options.bytesPerSecond;
        for (int row = 0; row < 2; ++row) {
            for (const QString &who : {u"app"_qs, u"floor"_qs}) {
                for (const QJsonValue &ms : rows.at(row).samples[who].toArray())
                    QVERIFY2(ms.toDouble() >= fileMs * (row == 0 ? 1 : options.files),
                             qPrintable(u"%1 %2: %3 ms"_qs.arg(row).arg(who).arg(ms.toDouble())));
            }
        }
        QStringList left = QDir(folder.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
        left.removeAll(u"home"_qs);
        QCOMPARE(left, QStringList {});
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
