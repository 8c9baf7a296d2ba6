#pragma once

#include "bench_report.h"
#include "bench_runner.h"

#include <QList>
#include <QString>

// The Playlist tab's search on a large local catalog against a small one
// that fills the same window, taken in turn on one platform: each search
// (the tour's --search) timed from the Return that applies the words to the
// first frame that shows the filtered rows.
class CatalogSearchBench {
public:
    struct Options {
        QString largeCatalog; // folders made by CatalogSeed
        QString smallCatalog;
        QString sizes; // "100 000 / 50", as the report names them
        int runs = 3;  // tours of each catalog
        // Whether the large catalog's own figure is held to its goal here.
        bool absoluteVerdict = false;
    };

    CatalogSearchBench(const BenchRunner &runner, Options options);

    QList<BenchRow> run();

private:
    const BenchRunner &m_runner;
    Options m_options;
};
