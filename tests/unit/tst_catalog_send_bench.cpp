#include "catalog_send_bench.h"
#include "timed_bench_row.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString clip = QStringLiteral(QUORVELL_FIXTURES_DIR "/media/clip-320x180.webm");

CatalogSendBench::Options smallRun(const QString &folder, const QString &video)
{
    return {QStringLiteral(QUORVELL_CATALOG_TOOL), folder, video, qint64(6) << 20, 2};
}

} // namespace

class TestCatalogSendBench : public QObject {
    Q_OBJECT

private slots:
    void paddingKeepsTheVideoAndIsRealBytes()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(u"padded.webm"_qs);
        // Not a whole number of blocks, so the last one is cut short.
        const qint64 size = (qint64(17) << 20) + 12345;
        QVERIFY(CatalogSendBench::writePaddedVideo(clip, path, size));

        QFile original(clip);
        QFile padded(path);
        QVERIFY(original.open(QIODevice::ReadOnly) && padded.open(QIODevice::ReadOnly));
        QCOMPARE(padded.size(), size);
        const QByteArray video = original.readAll();
        QCOMPARE(padded.read(video.size()), video);
        // Neither zeros nor one block repeated: a copy must move every byte.
        const QByteArray first = padded.read(1 << 20);
        QCOMPARE(first.count('\0') < first.size() / 100, true);
        padded.seek(video.size() + (qint64(8) << 20));
        QVERIFY(padded.read(1 << 20) != first);

        QVERIFY(!CatalogSendBench::writePaddedVideo(clip, path, video.size() - 1));
    }

    void sendsAndCopiesInTurnAndCleansUp()
    {
        QTemporaryDir folder;
        const QList<BenchRow> rows = CatalogSendBench(smallRun(folder.path(), clip)).run();

        verifyTimedRow(rows, 1.5, {u"app"_qs, u"floor"_qs, u"ratios"_qs, u"cpWithoutFlush"_qs}, 2);
        if (QTest::currentTestFailed())
            return;
        const BenchRow &row = rows.first();
        // cp alone never takes longer than cp with its flush.
        for (int i = 0; i < 2; ++i)
            QVERIFY(row.samples[u"cpWithoutFlush"_qs][i].toDouble() <= row.samples[u"floor"_qs][i].toDouble());
        // The source, the copies and the catalogs are gone; the tool's
        // throw-away home may stay.
        QStringList left = QDir(folder.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
        left.removeAll(u"home"_qs);
        QCOMPARE(left, QStringList {});
    }

    void aFileThePlayerRefusesGivesNoRow()
    {
        // The catalog refuses it, so no figure may stand for a send.
        QTemporaryDir folder;
        const QString notAVideo = QStringLiteral(QUORVELL_FIXTURES_DIR "/media/not-a-video.mp4");
        QVERIFY(CatalogSendBench(smallRun(folder.path(), notAVideo)).run().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestCatalogSendBench)
#include "tst_catalog_send_bench.moc"
