/*
 * Judges measured figures against their goals and renders them as a text table, a one-line
 * summary, JSON and a PNG bar chart. The renderers take the same list of rows and leave it
 * unchanged; they draw on the row's own ratio, share and verdict, so a change to a goal kind has
 * to be made in shareOfGoal, met and goalText together. An empty optional means that a figure
 * cannot be given, and each output shows that in its own way: a dash, a missing key or no bar.
 */
#include "bench_report.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QPainter>
#include <QSysInfo>

std::optional<double> BenchRow::ratio() const
{
    // A floor of zero or less counts as no floor, which keeps the division defined and leaves a
    // RatioToFloor row without a verdict.
    if (!floor || *floor <= 0)
        return std::nullopt;
    return app / *floor;
}

std::optional<std::pair<double, double>> BenchRow::ratioSpread() const
{
    // A row without a "ratios" sample yields an empty array here, and minmax_element must not be
    // dereferenced on an empty range.
    const QJsonArray ratios = samples[u"ratios"_qs].toArray();
    if (ratios.isEmpty())
        return std::nullopt;
    const auto [lowest, highest] =
            std::minmax_element(ratios.begin(), ratios.end(),
                                [](const QJsonValue &a, const QJsonValue &b) { return a.toDouble() < b.toDouble(); });
    return std::pair {lowest->toDouble(), highest->toDouble()};
}

std::optional<double> BenchRow::shareOfGoal() const
{
    switch (goalKind) {
    case Goal::RatioToFloor:
        if (const std::optional<double> r = ratio())
            return *r / goal;
        return std::nullopt;
    case Goal::DifferenceAtMost:
        // Turns negative when the app comes in under its floor: app 8, floor 10 and goal 4 give
        // -0.5, which writeChart has to cope with.
        if (floor)
            return (app - *floor) / goal;
        return std::nullopt;
    case Goal::Below:
    case Goal::AtMost:
        return app / goal;
    case Goal::None:
        break;
    }
    return std::nullopt;
}

std::optional<bool> BenchRow::met() const
{
    // Compares the raw figures and not the rounded text of the table, so a ratio of 1.254 against
    // a goal of 1.25 misses although it prints as 1.25.
    switch (goalKind) {
    case Goal::RatioToFloor:
        if (const std::optional<double> r = ratio())
            return *r <= goal;
        return std::nullopt;
    case Goal::DifferenceAtMost:
        if (floor)
            return app - *floor <= goal;
        return std::nullopt;
    case Goal::Below:
        return app < goal;
    case Goal::AtMost:
        return app <= goal;
    case Goal::None:
        break;
    }
    return std::nullopt;
}

QString BenchRow::goalText() const
{
    switch (goalKind) {
    case Goal::RatioToFloor:
        return u"<= %1 x floor"_qs.arg(goal);
    case Goal::DifferenceAtMost:
        return u"<= floor + %1 %2"_qs.arg(goal).arg(unit);
    case Goal::Below:
        return u"< %1 %2"_qs.arg(goal).arg(unit);
    case Goal::AtMost:
        return u"<= %1 %2"_qs.arg(goal).arg(unit);
    case Goal::None:
        break;
    }
    return u"-"_qs;
}

namespace BenchReport {

namespace {

QString figure(double value, const QString &unit)
{
    // Keeps about three significant digits: 123.4 prints as 123, 12.34 as 12.3 and 1.234 as 1.23.
    // Negative values take two decimals.
    const int decimals = value >= 100 ? 0 : value >= 10 ? 1 : 2;
    return u"%1 %2"_qs.arg(value, 0, 'f', decimals).arg(unit);
}

QString ratioText(const BenchRow &row)
{
    const std::optional<double> ratio = row.ratio();
    if (!ratio)
        return u"-"_qs;
    QString text = QString::number(*ratio, 'f', 2);
    // The figure in front is the ratio of the row's own values; the brackets hold the extremes of
    // the single pairs, as in "1.20 (1.00-1.50)".
    if (const auto spread = row.ratioSpread())
        text += u" (%1-%2)"_qs.arg(spread->first, 0, 'f', 2).arg(spread->second, 0, 'f', 2);
    return text;
}

QString verdict(const BenchRow &row)
{
    if (row.goalKind == BenchRow::Goal::None)
        return u"info"_qs;
    const std::optional<bool> met = row.met();
    // The dash stands for a row that has a goal but lacks the floor needed to judge it, unlike
    // "info", which has no goal at all.
    return !met ? u"-"_qs : *met ? u"pass"_qs : u"MISS"_qs;
}

} // namespace

QString table(const QList<BenchRow> &rows)
{
    const QStringList header {u"platform"_qs,         u"measure"_qs, u"app"_qs,    u"floor"_qs,
                              u"ratio (low-high)"_qs, u"goal"_qs,    u"verdict"_qs};
    QList<QStringList> lines {header};
    for (const BenchRow &row : rows)
        lines.append({row.platform, row.measure, figure(row.app, row.unit),
                      row.floor ? figure(*row.floor, row.unit) : u"-"_qs, ratioText(row), row.goalText(),
                      verdict(row)});
    // The header is the first of the lines, so its titles count towards the widths too. Every line
    // must have as many cells as the header, or the index runs past this list.
    QList<qsizetype> widths(header.size(), 0);
    for (const QStringList &line : lines)
        for (qsizetype i = 0; i < line.size(); ++i)
            widths[i] = std::max(widths[i], line.at(i).size());
    QString text;
    for (const QStringList &line : lines) {
        for (qsizetype i = 0; i < line.size(); ++i)
            text += line.at(i).leftJustified(widths[i] + 2);
        // Drops the padding after the last column.
        text = text.trimmed() + u'\n';
    }
    return text;
}

QString summary(const QList<BenchRow> &rows)
{
    int goals = 0;
    QStringList missed;
    for (const BenchRow &row : rows) {
        const std::optional<bool> met = row.met();
        // Rows without a verdict count neither as passed nor as missed. With six rows, one of them
        // for information only and one missed, the text starts "4 of 5 goals pass".
        if (!met)
            continue;
        ++goals;
        if (!*met)
            missed.append(row.platform + u": "_qs + row.measure);
    }
    QString text = u"%1 of %2 goals pass"_qs.arg(goals - missed.size()).arg(goals);
    if (!missed.isEmpty())
        text += u"; MISS: "_qs + missed.join(u"; "_qs);
    return text + u'\n';
}

QJsonObject json(const QList<BenchRow> &rows)
{
    QJsonArray array;
    for (const BenchRow &row : rows) {
        QJsonObject object {{u"platform"_qs, row.platform}, {u"measure"_qs, row.measure}, {u"unit"_qs, row.unit},
                            {u"app"_qs, row.app},           {u"goal"_qs, row.goalText()}, {u"samples"_qs, row.samples}};
        // Optional figures are left out instead of written as null or 0, so a reader of the JSON
        // must test for the key. No "met" means no verdict, not a miss.
        if (row.floor)
            object.insert(u"floor"_qs, *row.floor);
        if (const std::optional<double> ratio = row.ratio())
            object.insert(u"ratio"_qs, *ratio);
        if (const auto spread = row.ratioSpread()) {
            object.insert(u"ratioLowest"_qs, spread->first);
            object.insert(u"ratioHighest"_qs, spread->second);
        }
        if (const std::optional<bool> met = row.met())
            object.insert(u"met"_qs, *met);
        array.append(object);
    }
    return {{u"date"_qs, QDateTime::currentDateTimeUtc().toString(Qt::ISODate)},
            {u"machine"_qs, QSysInfo::prettyProductName() + u", "_qs + QSysInfo::currentCpuArchitecture()},
            {u"rows"_qs, array}};
}

bool writeChart(const QList<BenchRow> &rows, const QString &pngPath)
{
    // Points into rows, which outlives this list. The bars keep the order of rows, so a platform's
    // bars stand together only if the caller passes them that way.
    QList<const BenchRow *> charted;
    for (const BenchRow &row : rows)
        if (row.shareOfGoal())
            charted.append(&row);

    const int barHeight = 18, gap = 6, labelWidth = 420, plotWidth = 360, margin = 16;
    // Each bar takes 24 pixels with its gap, so three bars give 48 + 20 + 72 = 140. The first bar
    // starts at y = 52, below the title.
    const int height = margin * 3 + 20 + int(charted.size()) * (barHeight + gap);
    QImage image(labelWidth + plotWidth + margin * 3, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font = painter.font();
    font.setPixelSize(12);
    painter.setFont(font);

    // The scale runs to twice the goal; the goal is the line in the middle.
    const double scaleMax = 2.0;
    const int plotLeft = margin + labelWidth;
    painter.setPen(Qt::black);
    painter.drawText(QRect(margin, margin, labelWidth + plotWidth, 20), Qt::AlignLeft | Qt::AlignVCenter,
                     u"Share of goal used (bar left of the line: goal met)"_qs);
    int y = margin * 2 + 20;
    for (const BenchRow *row : charted) {
        const double share = *row->shareOfGoal();
        // A share of 0.5 gives 90 of the 360 pixels and 1.0 gives 180, right at the goal line; 3.0
        // is cut to 2.0 and fills the plot.
        const int barWidth = int(std::min(share, scaleMax) / scaleMax * plotWidth);
        painter.setPen(Qt::black);
        painter.drawText(QRect(margin, y, labelWidth - 8, barHeight), Qt::AlignRight | Qt::AlignVCenter,
                         row->platform + u": "_qs + row->measure);
        // At least one pixel wide, so that a tiny or negative share still shows.
        painter.fillRect(QRect(plotLeft, y, std::max(barWidth, 1), barHeight),
                         share <= 1.0 ? QColor(0x2e, 0x7d, 0x32) : QColor(0xc6, 0x28, 0x28));
        y += barHeight + gap;
    }
    painter.setPen(QPen(Qt::black, 1, Qt::DashLine));
    // Half the plot is the goal only because scaleMax is 2; another scale needs another position
    // here.
    const int goalX = plotLeft + plotWidth / 2;
    painter.drawLine(goalX, margin * 2 + 20 - gap, goalX, y);
    // Ends the painting before the image is saved.
    painter.end();
    return image.save(pngPath);
}

} // namespace BenchReport
