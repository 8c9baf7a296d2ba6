#include "platform/catalog/transfer_rate.h"

#include <QTest>

using Samples = QList<QPair<qint64, qint64>>; // (ms, bytes)

// The rate an upload shows: over the last few seconds, none from too short a
// span, and measured afresh when the count goes back.
class TestTransferRate : public QObject {
    Q_OBJECT

private slots:
    void rate_data()
    {
        QTest::addColumn<Samples>("samples");
        QTest::addColumn<double>("bytesPerSecond");
        QTest::newRow("nothing yet") << Samples {} << 0.0;
        QTest::newRow("one sample") << Samples {{0, 500}} << 0.0;
        QTest::newRow("too short a span") << Samples {{0, 0}, {100, 1'000'000}} << 0.0;
        QTest::newRow("steady") << Samples {{0, 0}, {1000, 1'000'000}, {3000, 3'000'000}} << 1'000'000.0;
        // 10 MB/s for 5 s, then 1 MB/s: the window sees only the slow part.
        QTest::newRow("slowed down") << Samples {{0, 0}, {5000, 50'000'000}, {7500, 52'500'000}, {10000, 55'000'000}}
                                     << 1'000'000.0;
        // A send that starts again from 0 is measured from there.
        QTest::newRow("count went back")
                << Samples {{0, 0}, {1000, 9'000'000}, {2000, 0}, {2100, 100'000}, {4000, 2'000'000}} << 1'000'000.0;
        QTest::newRow("went back, too short since") << Samples {{0, 0}, {1000, 9'000'000}, {1100, 10'000}} << 0.0;
        // Long silence then a burst: the average since the last sample a window old.
        QTest::newRow("stalled") << Samples {{0, 0}, {10000, 10'000'000}, {20000, 10'500'000}} << 50'000.0;
    }

    void rate()
    {
        QFETCH(Samples, samples);
        QFETCH(double, bytesPerSecond);
        TransferRate rate;
        for (const auto &[atMs, bytes] : samples)
            rate.add(atMs, bytes);
        QCOMPARE(rate.bytesPerSecond(), bytesPerSecond);
    }
};

QTEST_GUILESS_MAIN(TestTransferRate)

#include "tst_transfer_rate.moc"
