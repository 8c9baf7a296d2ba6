/*
 * Runs the app's search tour on the small and the large catalog in turn and pools the times of all
 * searches by catalog. The 95th percentile of each pool then gives two rows: large against small,
 * and large on its own against a fixed limit.
 */
#include "catalog_search_bench.h"

#include <QJsonArray>

namespace {

// A small catalog at 20 ms allows the large one 30.
constexpr double ratioGoal = 1.5; // large / small
constexpr double absoluteGoalMs = 50;
constexpr double percentile = 95;

} // namespace

// The runner is kept by reference, so it must outlive this object.
CatalogSearchBench::CatalogSearchBench(const BenchRunner &runner, Options options)
    : m_runner(runner), m_options(std::move(options))
{
}

QList<BenchRow> CatalogSearchBench::run()
{
    QList<double> large, small;
    QJsonArray searches;
    for (int i = 0; i < m_options.runs; ++i) {
        // In turn, so that whatever else the machine does falls on both alike.
        const auto smallRun = m_runner.runTour({u"--search"_qs, m_options.smallCatalog});
        const auto largeRun = m_runner.runTour({u"--search"_qs, m_options.largeCatalog});
        // A round counts only when both tours succeeded, so both pools come from the same rounds.
        if (!smallRun || !largeRun)
            continue;
        for (const QJsonValue v : (*smallRun)[u"searchShownMs"_qs].toArray())
            small.append(v.toDouble());
        for (const QJsonValue v : (*largeRun)[u"searchShownMs"_qs].toArray())
            large.append(v.toDouble());
        // Replaced each round: the report keeps the searches of the last counted large tour.
        searches = (*largeRun)[u"searches"_qs].toArray();
    }
    // Past this point neither percentile is taken of an empty list.
    if (large.isEmpty() || small.isEmpty())
        return {};
    const QString platform = m_runner.options().label;
    const QString measure = u"search, Return to filtered list shown, 95th percentile of %1, "_qs.arg(large.size());
    const double largeP95 = BenchStats::percentile(large, percentile);
    const double smallP95 = BenchStats::percentile(small, percentile);
    const QJsonObject samples {{u"large"_qs, QJsonArray::fromVariantList(QVariantList(large.begin(), large.end()))},
                               {u"small"_qs, QJsonArray::fromVariantList(QVariantList(small.begin(), small.end()))},
                               {u"searches"_qs, searches}};
    // The part before the first separator: "100 000 / 50" gives "100 000".
    const QString largeSize = m_options.sizes.section(u" / "_qs, 0, 0);
    return {{platform, measure + m_options.sizes + u" playlists"_qs, u"ms"_qs, largeP95, smallP95,
             BenchRow::Goal::RatioToFloor, ratioGoal, samples},
            {platform,
             measure + largeSize + u" playlists"_qs,
             u"ms"_qs,
             largeP95,
             std::nullopt,
             m_options.absoluteVerdict ? BenchRow::Goal::Below : BenchRow::Goal::None,
             absoluteGoalMs,
             {}}};
}
