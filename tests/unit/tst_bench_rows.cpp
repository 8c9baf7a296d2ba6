/*
 * Checks how raw benchmark figures become rows, verdicts and report text. Hand-made results go
 * into BenchRows, which turns the idle tour's JSON or a list of paired runs into BenchRow values;
 * some cases build the rows directly. The figures and verdicts are then compared, along with the
 * text and JSON that BenchReport makes of them. Nothing is measured here, so the expected values
 * can be worked out by hand, and the cases share no state.
 */
#include "bench_report.h"
#include "bench_runner.h"

#include <QJsonArray>
#include <QTest>

namespace {

// What the idle tour reports for a screen left alone.
QJsonObject idleResult(double cpuSeconds, double wallSeconds, const QList<double> &frameCostsMs)
{
    QJsonArray costs;
    for (double cost : frameCostsMs)
        costs.append(cost);
    return {{u"cpuSeconds"_qs, cpuSeconds}, {u"wallSeconds"_qs, wallSeconds}, {u"frameCostsMs"_qs, costs}};
}

// Gives the first row whose measure contains the text, or null. The pointer goes into the caller's
// list, so that list must be a named variable that outlives it, not a temporary.
const BenchRow *find(const QList<BenchRow> &rows, const QString &measurePart)
{
    for (const BenchRow &row : rows)
        if (row.measure.contains(measurePart))
            return &row;
    return nullptr;
}

} // namespace

class TestBenchRows : public QObject {
    Q_OBJECT

private slots:
    void animatedScreenShowsItsFrameRateAndCostPerFrame()
    {
        // 46 frames in 10 s on 0.5 s of CPU: few frames, each costly.
        QList<double> costs(46, 11.0);
        // One slow frame among 46: the median stays at 11 ms, and so does the 95th percentile,
        // since only the last of the sorted values is 30.
        costs[45] = 30.0;
        const QList<BenchRow> rows =
                BenchRows::idleScreen(u"Xvfb"_qs, u"dashboard"_qs, true, idleResult(0.5, 10, costs));

        const BenchRow *cpu = find(rows, u"idle CPU"_qs);
        QVERIFY(cpu);
        // 0.5 s of CPU over 10 s of wall time is 5 %.
        QCOMPARE(cpu->app, 5.0);
        QCOMPARE(cpu->met(), true); // below 10 %
        const BenchRow *rate = find(rows, u"frames shown per second"_qs);
        QVERIFY(rate);
        QCOMPARE(rate->app, 4.6);
        const BenchRow *perFrame = find(rows, u"CPU time per frame"_qs);
        QVERIFY(perFrame);
        QCOMPARE(perFrame->unit, u"ms"_qs);
        // 500 ms over 46 frames, about 10.87, has no exact binary form, hence the fuzzy
        // comparison.
        QVERIFY(qFuzzyCompare(perFrame->app, 500.0 / 46));
        const BenchRow *median = find(rows, u"median"_qs);
        QVERIFY(median);
        QCOMPARE(median->app, 11.0);
        const BenchRow *p95 = find(rows, u"95th"_qs);
        QVERIFY(p95);
        QCOMPARE(p95->met(), true);
    }

    void animatedScreenWithoutFramesHasNoCostPerFrame()
    {
        // With no frames a cost per frame would divide by zero, so the rate is reported as 0 and
        // the rows about single frames are left out.
        const QList<BenchRow> rows =
                BenchRows::idleScreen(u"offscreen"_qs, u"dashboard"_qs, true, idleResult(0.01, 10, {}));
        const BenchRow *rate = find(rows, u"frames shown per second"_qs);
        QVERIFY(rate);
        QCOMPARE(rate->app, 0.0);
        QVERIFY(!find(rows, u"CPU time per frame"_qs));
        QVERIFY(!find(rows, u"frame time"_qs));
    }

    void staticScreenIsHeldToTheIdleGoal()
    {
        const QList<BenchRow> rows = BenchRows::idleScreen(u"Xvfb"_qs, u"login"_qs, false, idleResult(0.06, 10, {}));
        // Without animation the CPU row is the only one, and its limit is 0.5 % instead of 10 %:
        // 0.06 s in 10 s is 0.6 %.
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].app, 0.6);
        QCOMPARE(rows[0].met(), false); // not below 0.5 %
    }

    void ratioToTheFloorShowsTheSpreadOfPairs()
    {
        // Medians 130 / 104 = 1.25, on the goal, while single pairs range
        // from 1.10 to 1.40: the verdict rests on noise, and the table says so.
        const QList<PairedRun> runs {{110, 100}, {130, 104}, {140, 100}, {126, 105}, {150, 120}};
        // Each column has its own median: 110, 126, 130, 140, 150 gives 130, and 100, 100, 104,
        // 105, 120 gives 104. A ratio equal to the goal still passes.
        const BenchRow row = BenchRows::pairedRatio(u"offscreen"_qs, u"start"_qs, u"ms"_qs, runs, 1.25);
        QCOMPARE(row.app, 130.0);
        QCOMPARE(row.floor, 104.0);
        QCOMPARE(row.met(), true);
        const auto spread = row.ratioSpread();
        QVERIFY(spread);
        QCOMPARE(spread->first, 1.1);
        QCOMPARE(spread->second, 1.4);
        QVERIFY2(BenchReport::table({row}).contains(u"1.25 (1.10-1.40)"_qs), qPrintable(BenchReport::table({row})));
        const QJsonObject json = BenchReport::json({row})[u"rows"_qs].toArray().at(0).toObject();
        QCOMPARE(json[u"ratioLowest"_qs].toDouble(), 1.1);
        QCOMPARE(json[u"ratioHighest"_qs].toDouble(), 1.4);
    }

    // A figure kept for information says so and is no goal; the summary
    // counts the goals that could be judged and names those missed.
    void verdictsAreGivenOnlyAgainstGoals()
    {
        BenchRow passed {u"offscreen"_qs, u"start"_qs, u"ms"_qs, 110, 100.0, BenchRow::Goal::RatioToFloor, 1.25, {}};
        BenchRow missed {u"Xvfb"_qs, u"grid"_qs, u"ms"_qs, 150, 100.0, BenchRow::Goal::RatioToFloor, 1.10, {}};
        // 70 / 40 is 1.75, above the 1.3 given, yet without a goal it must not read as a miss.
        BenchRow info {u"offscreen"_qs, u"memory"_qs, u"MB"_qs, 70, 40.0, BenchRow::Goal::None, 1.3, {}};
        BenchRow unjudged {u"Xvfb"_qs, u"tab"_qs, u"ms"_qs, 50, std::nullopt, BenchRow::Goal::RatioToFloor, 1.1, {}};
        const QList<BenchRow> rows {passed, missed, info, unjudged};
        const QStringList lines = BenchReport::table(rows).split(u'\n', Qt::SkipEmptyParts);
        // A heading line and four rows; skipping empty parts drops what follows the last newline.
        QCOMPARE(lines.size(), 5);
        QVERIFY(lines[1].endsWith(u"pass"_qs));
        QVERIFY(lines[2].endsWith(u"MISS"_qs));
        QVERIFY2(lines[3].endsWith(u"info"_qs), qPrintable(lines[3]));
        QVERIFY(!lines[3].contains(u"MISS"_qs));
        QVERIFY(lines[4].endsWith(u"-"_qs));
        // Only the first two rows count: the informative one and the one without a floor are in
        // neither number.
        QCOMPARE(BenchReport::summary(rows), u"1 of 2 goals pass; MISS: Xvfb: grid\n"_qs);
        QCOMPARE(BenchReport::summary({passed, info}), u"1 of 1 goals pass\n"_qs);
    }

    void memoryIsTheMedianInMegabytes()
    {
        // One outlier run does not move the median.
        const QList<PairedRun> runs {{66 * 1024, 42 * 1024},
                                     {67 * 1024, 43 * 1024},
                                     {300 * 1024, 42 * 1024},
                                     {68 * 1024, 44 * 1024},
                                     {67 * 1024, 42 * 1024}};
        // The last argument divides the figures, so 67 * 1024 becomes 67. Sorted, the app's are
        // 66, 67, 67, 68, 300, with 67 in the middle, where a mean would give 113.6.
        const BenchRow row = BenchRows::pairedRatio(u"offscreen"_qs, u"memory"_qs, u"MB"_qs, runs, 1.3, 1024);
        QCOMPARE(row.app, 67.0);
        QCOMPARE(row.floor, 42.0);
    }

    void differenceGoalHoldsTheLargeToTheSmallPlusGoal_data()
    {
        QTest::addColumn<double>("large");
        QTest::addColumn<std::optional<double>>("small");
        QTest::addColumn<std::optional<bool>>("met");
        QTest::newRow("within") << 94.0 << std::optional<double>(85.0) << std::optional<bool>(true);
        QTest::newRow("on the goal") << 95.0 << std::optional<double>(85.0) << std::optional<bool>(true);
        QTest::newRow("beyond") << 108.0 << std::optional<double>(85.0) << std::optional<bool>(false);
        // Less than the small one is within too, not a negative share.
        QTest::newRow("less") << 80.0 << std::optional<double>(85.0) << std::optional<bool>(true);
        QTest::newRow("nothing to hold it to") << 108.0 << std::optional<double>() << std::optional<bool>();
    }

    void differenceGoalHoldsTheLargeToTheSmallPlusGoal()
    {
        QFETCH(double, large);
        QFETCH(std::optional<double>, small);
        QFETCH(std::optional<bool>, met);
        const BenchRow row {u"Xvfb"_qs, u"memory"_qs, u"MB"_qs, large, small, BenchRow::Goal::DifferenceAtMost, 10, {}};
        QCOMPARE(row.met(), met);
        QCOMPARE(row.shareOfGoal().has_value(), met.has_value());
        QCOMPARE(row.goalText(), u"<= floor + 10 MB"_qs);
        // Leaves before the optionals are dereferenced, as both are empty in this case.
        if (!met)
            return;
        // Share and verdict must agree at the edge: 95 against 85 + 10 passes, so its share may
        // not exceed 1.
        QCOMPARE(*row.shareOfGoal() <= 1, *met);
        QVERIFY(BenchReport::table({row}).contains(*met ? u"pass"_qs : u"MISS"_qs));
    }
};

// No application object is created, so the code under test cannot rely on an event loop.
QTEST_APPLESS_MAIN(TestBenchRows)
#include "tst_bench_rows.moc"
