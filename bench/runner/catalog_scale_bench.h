#pragma once

#include "bench_report.h"
#include "bench_runner.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// The app on a large local catalog against the same app on a small one,
// taken in turn on one platform: start-up to the dashboard's first frame
// (the real app, its catalog in the fake user's app-data folder), the
// Playlist tab and the first playlist's grid from the tap to the first
// frame that shows their rows and the memory in use with the Playlist tab
// shown (the tour), and the large Playlist tab and the first playlist's
// grid each scrolled from end to end, in turn with a bare view of as many
// rows.
class CatalogScaleBench {
public:
    struct Options {
        QString largeCatalog; // folders made by CatalogSeed, used as they are by every run
        QString smallCatalog;
        // How many playlists the two have, large first, as the report names
        // them; the first playlist of each holds as many videos.
        QString sizes;
        int runs = 4; // of each catalog, for each figure
        // Whether memory and scrolling get a verdict here: they are goals on
        // a real display server, and only reported elsewhere.
        bool displayVerdicts = false;
        // The picture the catalogs' playlists show, for the floor's rows.
        QString floorPicture;
    };

    CatalogScaleBench(const BenchRunner &runner, Options options);

    QList<BenchRow> run();

private:
    // One view of the large catalog, scrolled in the app by the tour and in
    // a bare view of the floor program.
    struct ScrolledView {
        QString tourOption;  // scrolls the app's view
        QString floorOption; // scrolls a bare view of as many entries
        QString picture;     // what each of the floor's entries shows
        QString measure;     // how the rows name it, %1 the number of entries
        QString floorName;   // how the ratio names the floor
    };

    std::optional<double> dashboardShownMs(const QString &catalog) const;
    QList<BenchRow> scrolling(const ScrolledView &view) const;

    const BenchRunner &m_runner;
    Options m_options;
};
