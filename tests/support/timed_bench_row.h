#pragma once

#include "bench_report.h"

#include <QJsonArray>
#include <QTest>

// Checks what a timed benchmark against a floor gives: one row in seconds,
// both figures measured, its goal a ratio to the floor, and each of
// sampleKeys kept for every run.
inline void verifyTimedRow(const QList<BenchRow> &rows, double goal, const QStringList &sampleKeys, int runs)
{
    QCOMPARE(rows.size(), 1);
    const BenchRow &row = rows.first();
    QCOMPARE(row.unit, u"s"_qs);
    QVERIFY(row.floor && *row.floor > 0);
    QVERIFY(row.app > 0);
    QCOMPARE(row.goalKind, BenchRow::Goal::RatioToFloor);
    QCOMPARE(row.goal, goal);
    for (const QString &key : sampleKeys)
        QCOMPARE(row.samples[key].toArray().size(), runs);
}
