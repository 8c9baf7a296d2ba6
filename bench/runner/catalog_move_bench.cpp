#include "catalog_move_bench.h"

#include "bench_runner.h"
#include "platform/catalog/local_catalog_store.h"

#include <QElapsedTimer>

#include <cstdio>
#include <optional>

namespace {

// A catalog's largest playlist and its entries, in its order as the moves
// leave it.
struct Playlist {
    std::unique_ptr<LocalCatalogStore> store;
    qint64 id = 0;
    QList<qint64> entries;
};

std::optional<Playlist> openLargest(const QString &folder)
{
    Playlist playlist;
    playlist.store = std::make_unique<LocalCatalogStore>(folder);
    const auto failed = [&folder](const QString &why) {
        std::fprintf(stderr, "move benchmark: %s: %s\n", qPrintable(folder), qPrintable(why));
        return std::nullopt;
    };
    if (const auto opened = playlist.store->open(); !opened.ok())
        return failed(opened.message);
    qint64 most = -1;
    const auto listed = playlist.store->eachPlaylist(500, [&](const QList<LocalCatalogStore::Playlist> &page) {
        for (const auto &p : page) {
            if (p.videoCount > most) {
                most = p.videoCount;
                playlist.id = p.id;
            }
        }
    });
    if (!listed.ok())
        return failed(listed.message);
    const auto read = playlist.store->eachVideo(playlist.id, 500, [&](const QList<LocalCatalogStore::Entry> &page) {
        for (const auto &entry : page)
            playlist.entries.append(entry.id);
    });
    if (!read.ok() || playlist.entries.size() < 2)
        return failed(read.ok() ? u"no playlist with two videos"_qs : read.message);
    return playlist;
}

// How a move names its place: after the video the grid shows before it,
// as the app moves, or by its number, as the command-line tool does.
enum class Named { AfterAVideo, ByPlace };

// Moves one of the playlist's videos (another one for each run) to
// another place, never the one it has; gives the milliseconds the move took.
std::optional<double> moveOnce(Playlist &playlist, int run, Named named)
{
    const qint64 count = playlist.entries.size();
    const qint64 from = (qint64(run) * 7919) % count;
    const qint64 to = (from + 1 + (qint64(run) * 4099) % (count - 1)) % count;
    const qint64 entry = playlist.entries.at(from);
    playlist.entries.move(from, to);
    const std::optional<qint64> previous = to > 0 ? std::optional(playlist.entries.at(to - 1)) : std::nullopt;
    QElapsedTimer timer;
    timer.start();
    const auto moved = named == Named::ByPlace ? playlist.store->moveVideo(playlist.id, entry, to)
                                               : playlist.store->moveVideoAfter(playlist.id, entry, previous);
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    if (!moved.ok()) {
        std::fprintf(stderr, "move benchmark: %s\n", qPrintable(moved.message));
        return std::nullopt;
    }
    return ms;
}

} // namespace

CatalogMoveBench::CatalogMoveBench(Options options) : m_options(std::move(options)) { }

QList<BenchRow> CatalogMoveBench::run()
{
    std::optional<Playlist> large = openLargest(m_options.largeCatalog);
    std::optional<Playlist> small = openLargest(m_options.smallCatalog);
    if (!large || !small)
        return {};
    QList<PairedRun> afterAVideo;
    QList<PairedRun> byPlace;
    for (int i = 0; i < m_options.runs; ++i) {
        for (auto [named, runs] :
             {std::pair {Named::AfterAVideo, &afterAVideo}, std::pair {Named::ByPlace, &byPlace}}) {
            const std::optional<double> largeMs = moveOnce(*large, i, named);
            const std::optional<double> smallMs = moveOnce(*small, i, named);
            if (!largeMs || !smallMs)
                return {};
            runs->append({*largeMs, *smallMs});
        }
    }
    const QString entries = u"%1 / %2 entries in the playlist"_qs.arg(large->entries.size()).arg(small->entries.size());
    BenchRow counted = BenchRows::pairedRatio(u"disk"_qs, u"move one video by its place (the tool), "_qs + entries,
                                              u"ms"_qs, byPlace, 0);
    // A place is counted to through the order, so this one grows with the
    // playlist; shown for what the tool costs, the grid never moves so.
    counted.goalKind = BenchRow::Goal::None;
    return {BenchRows::pairedRatio(u"disk"_qs, u"move one video after another (the grid), "_qs + entries, u"ms"_qs,
                                   afterAVideo, 1.5),
            counted};
}
