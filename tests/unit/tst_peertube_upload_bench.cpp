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

    void aSenderThatFailsGivesNoRow()
    {
        // No figure may stand for an upload that did not happen.
        QTemporaryDir folder;
        QVERIFY(PeerTubeUploadBench(smallRun(folder.path(), u"false"_qs)).run().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestPeerTubeUploadBench)
#include "tst_peertube_upload_bench.moc"
