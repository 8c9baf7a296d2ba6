#pragma once

#include "bench_report.h"
#include "catalog_seed.h"

#include <QList>
#include <QString>

// Removing 1 000 entries of a 10 000-entry playlist at once, taken in turn
// with the store's deleting statement alone on a connection of its own for
// the same entries (the goal: what the store adds to the database's own
// work) and with removing 10 (for information: the database's B-tree work
// for 990 entries more against one commit's flush, whoever removes them).
// The store's time is LocalCatalogStore::removeVideos, its whole
// transaction from the media lock to the commit and the files' removal
// after it, in this process. Each removal runs on a fresh copy of one
// seeded catalog, so every run removes from the full playlist; the entries
// asked are spread evenly over it.
class CatalogRemoveBench {
public:
    struct Options {
        CatalogSeed seed; // the catalog every run copies (its largest playlist is the one)
        QString scratch;  // an empty folder for the catalog and its copies
        int runs = 5;     // of each size (median taken)
        int many = 1000;  // entries removed by the larger removal
        int few = 10;     // and by the smaller
    };

    explicit CatalogRemoveBench(Options options);

    // The rows of many through the store / the statement alone and of many
    // / few, or none when seeding or a removal failed (the reason is logged).
    QList<BenchRow> run();

private:
    Options m_options;
};
