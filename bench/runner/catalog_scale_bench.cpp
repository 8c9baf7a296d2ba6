#include "catalog_scale_bench.h"

#include "catalog_seed.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

namespace {

constexpr double startGoal = 1.10;  // large / small
constexpr double memoryGoalMb = 10; // large minus small
// A tap's time swings by a third from one app's start to the next on two
// cores (single pairs 0.65 to 1.70): with twelve pairs the median still
// moved from 0.82 to 1.27 between runs. Eight tours a run (thirty-two
// pairs) narrow that swing by about the square root of 32 / 12, and a
// tour is cheap beside the scrolling ones.
constexpr int tapToursPerRun = 8;
constexpr double frameGoalMs = 16.7;
constexpr double scrollFloorGoal = 1.25; // the app's 95th percentile over the bare list's
constexpr int scrollTimeoutMs = 300000;

} // namespace

// The runner is held by reference and has to outlive this object.
CatalogScaleBench::CatalogScaleBench(const BenchRunner &runner, Options options)
    : m_runner(runner), m_options(std::move(options))
{
}

std::optional<double> CatalogScaleBench::dashboardShownMs(const QString &catalog) const
{
    QTemporaryDir home;
    // The app's own catalog folder, in the fake user's app-data folder, is the seeded one.
    const QString dataDir = home.filePath(u".local/share/Quorvell/quorvell-admin"_qs);
    // provisionSession() creates dataDir, so it must succeed before the link can be placed there.
    // The link leads to the seeded folder itself, not to a copy, so the app works on the same
    // files in each run.
    if (!m_runner.provisionSession(home.path()) || !QFile::link(catalog, QDir(dataDir).filePath(u"catalog"_qs))) {
        qWarning("bench: cannot place the catalog %s in %s", qUtf8Printable(catalog), qUtf8Printable(dataDir));
        return std::nullopt;
    }
    const auto shown = m_runner.run(m_runner.appPath(), {u"window"_qs, u"BottomBarTab"_qs}, home.path());
    if (!shown)
        return std::nullopt;
    // run() returns a time for both marks or nothing, so index 1 exists.
    return shown->at(1);
}

QList<BenchRow> CatalogScaleBench::run()
{
    const QString platform = m_runner.options().label;
    const QString playlistsOf = m_options.sizes + u" playlists"_qs;
    QList<PairedRun> dashboard, playlists, details, memory;
    for (int i = 0; i < m_options.runs; ++i) {
        // In turn, so that whatever else the machine does falls on both alike.
        const std::optional<double> small = dashboardShownMs(m_options.smallCatalog);
        const std::optional<double> large = dashboardShownMs(m_options.largeCatalog);
        if (small && large)
            dashboard.append({*large, *small});
    }
    for (int i = 0; i < m_options.runs * tapToursPerRun; ++i) {
        const auto small = m_runner.runTour({u"--scale"_qs, m_options.smallCatalog});
        const auto large = m_runner.runTour({u"--scale"_qs, m_options.largeCatalog});
        if (!small || !large)
            continue;
        const auto paired = [&](const QString &key) {
            return PairedRun {(*large)[key].toDouble(), (*small)[key].toDouble()};
        };
        playlists.append(paired(u"playlistsShownMs"_qs));
        details.append(paired(u"detailsShownMs"_qs));
        memory.append(paired(u"residentKb"_qs));
    }
    QList<BenchRow> rows;
    if (!dashboard.isEmpty())
        rows.append(BenchRows::pairedRatio(platform, u"start to dashboard frame, "_qs + playlistsOf, u"ms"_qs,
                                           dashboard, startGoal));
    if (!playlists.isEmpty()) {
        rows.append(BenchRows::pairedRatio(platform, u"Playlist tab, tap to rows shown, "_qs + playlistsOf, u"ms"_qs,
                                           playlists, startGoal));
        rows.append(BenchRows::pairedRatio(platform, u"details, tap to grid shown, %1 videos"_qs.arg(m_options.sizes),
                                           u"ms"_qs, details, startGoal));
        BenchRow resident = BenchRows::pairedRatio(platform, u"resident memory, Playlist tab shown, "_qs + playlistsOf,
                                                   u"MB"_qs, memory, 0, 1024);
        resident.goalKind = m_options.displayVerdicts ? BenchRow::Goal::DifferenceAtMost : BenchRow::Goal::None;
        resident.goal = memoryGoalMb;
        rows.append(resident);
    }
    const ScrolledView list {u"--scroll"_qs, u"--scroll"_qs, m_options.floorPicture,
                             u"scrolling %1 rows end to end, frame time"_qs, u"bare list"_qs};
    const ScrolledView grid {u"--scroll-grid"_qs, u"--grid"_qs, CatalogSeed::videoThumbnail(m_options.largeCatalog),
                             u"scrolling a grid of %1 videos end to end, frame time"_qs, u"bare grid"_qs};
    return rows + scrolling(list) + scrolling(grid);
}

QList<BenchRow> CatalogScaleBench::scrolling(const ScrolledView &view) const
{
    const auto costsOf = [](const QJsonObject &run) {
        QList<double> costs;
        for (const QJsonValue v : run[u"frameCostsMs"_qs].toArray())
            costs.append(v.toDouble());
        return costs;
    };
    // The app and the bare view in turn, several times: a host that slows
    // between one run and the next then falls on both alike, and the spread
    // of the pairs shows how far one run can stray.
    QList<double> medians, appTails;
    QList<PairedRun> pairedTails;
    QJsonArray appRuns, floorRuns;
    int rowCount = 0;
    for (int i = 0; i < m_options.runs; ++i) {
        const std::optional<QJsonObject> app =
                m_runner.runTour({view.tourOption, m_options.largeCatalog}, scrollTimeoutMs);
        if (!app)
            continue;
        const QList<double> costs = costsOf(*app);
        const double appTail = BenchStats::percentile(costs, 95);
        rowCount = (*app)[u"rows"_qs].toInt();
        medians.append(BenchStats::median(costs));
        appTails.append(appTail);
        appRuns.append(*app);
        // The same rows in a bare view, scrolled the same way; without the
        // picture it would draw less than it stands for, and is left out.
        if (view.picture.isEmpty())
            continue;
        if (const std::optional<QJsonObject> floor =
                    m_runner.runFloor({view.floorOption, QString::number(rowCount), view.picture}, scrollTimeoutMs)) {
            pairedTails.append({appTail, BenchStats::percentile(costsOf(*floor), 95)});
            floorRuns.append(*floor);
        }
    }
    if (medians.isEmpty())
        return {};
    const QString platform = m_runner.options().label;
    const QString measure = view.measure.arg(rowCount);
    const bool offscreen = !m_options.displayVerdicts;
    QList<BenchRow> rows {
            {platform,
             measure + u", median"_qs,
             u"ms"_qs,
             BenchStats::median(medians),
             std::nullopt,
             BenchRow::Goal::None,
             0,
             {{u"runs"_qs, appRuns}}},
            // Under Xvfb the software rasteriser alone takes about a frame's
            // budget: there the floor is the goal, offscreen both are.
            {platform,
             measure + u", 95th percentile"_qs,
             u"ms"_qs,
             BenchStats::median(appTails),
             std::nullopt,
             offscreen ? BenchRow::Goal::Below : BenchRow::Goal::None,
             frameGoalMs,
             {}},
    };
    if (!pairedTails.isEmpty()) {
        BenchRow ratio = BenchRows::pairedRatio(platform, measure + u", 95th percentile, app / "_qs + view.floorName,
                                                u"ms"_qs, pairedTails, scrollFloorGoal);
        ratio.samples.insert(u"floorRuns"_qs, floorRuns);
        rows.append(ratio);
    }
    return rows;
}
