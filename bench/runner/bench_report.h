#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

// One measured figure, with what it is held against and whether it met it.
struct BenchRow {
    enum class Goal {
        RatioToFloor,     // app / floor at most `goal`
        DifferenceAtMost, // app - floor at most `goal`, in the row's unit
        Below,            // app below `goal`, in the row's unit
        AtMost,           // app at most `goal`, in the row's unit
        None,             // reported only
    };

    QString platform;
    QString measure;
    QString unit;
    double app = 0;
    std::optional<double> floor;
    Goal goalKind = Goal::None;
    double goal = 0;
    QJsonObject samples; // the raw figures behind the row

    std::optional<double> ratio() const;
    // The lowest and highest ratio of single runs taken in pairs (samples'
    // "ratios"), the run-to-run noise around the ratio of the medians.
    std::optional<std::pair<double, double>> ratioSpread() const;
    // How much of its goal the row uses: below 1 meets it.
    std::optional<double> shareOfGoal() const;
    std::optional<bool> met() const;
    QString goalText() const;
};

namespace BenchReport {
QString table(const QList<BenchRow> &rows);
// One line: how many goals pass, and which miss.
QString summary(const QList<BenchRow> &rows);
QJsonObject json(const QList<BenchRow> &rows);
// Bars of each row's share of its goal, one group per platform.
bool writeChart(const QList<BenchRow> &rows, const QString &pngPath);
} // namespace BenchReport
