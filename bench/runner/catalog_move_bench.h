#pragma once

#include "bench_report.h"

#include <QList>
#include <QString>

// Moving one video in the large catalog's largest playlist (10 000
// entries) against moving one in the small catalog's (5 entries), taken in
// turn: the time of LocalCatalogStore::moveVideo, its whole transaction
// from the write lock to the commit, in this process. Each run moves
// another video to another place.
class CatalogMoveBench {
public:
    struct Options {
        QString largeCatalog; // folders made by CatalogSeed
        QString smallCatalog;
        int runs = 20; // of each catalog (median taken)
    };

    explicit CatalogMoveBench(Options options);

    // The row of large / small, or none when a move failed (the reason is logged).
    QList<BenchRow> run();

private:
    Options m_options;
};
