#pragma once

#include "bench_report.h"
#include "peertube_bench_server.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Times sending several videos to the PeerTube test server through a link
// that limits each connection's rate (the runner's relay), with peertube-send
// queueing them all and sending a few at once, against `xargs -P` running
// one curl PUT of a whole file per session, as many at once, into sessions
// opened beforehand as the app opens them. Each figure is taken for the
// catalog's own number at once and for one at a time, the four in turn
// within each run, so that the gain of going parallel shows beside the
// ratio. The server is started here and forgets each run's uploads.
class ParallelUploadBench {
public:
    struct Options {
        QString sendTool;     // the peertube-send program
        QString serverScript; // tests/servers/peertube/peertube_server.mjs
        QString scratchFolder;
        QString clip; // a short video, padded to each file's size
        int files = 10;
        qint64 sizeBytes = qint64(100) << 20;    // of each file
        qint64 bytesPerSecond = 100'000'000 / 8; // each connection's, each way
        int parallel = 3;                        // the app's and xargs's uploads at once, beside one at a time
        int runs = 1;
    };

    explicit ParallelUploadBench(Options options);

    // The rows of app / xargs at the options' number at once and at one, or
    // none when a run failed (the reason is logged).
    QList<BenchRow> run();

private:
    // Each gives its run's time with at uploads at once, or none.
    std::optional<double> appOnce(int at) const;
    std::optional<double> xargsOnce(int at) const;
    bool settleSources() const;

    Options m_options;
    PeerTubeBenchServer m_server;
    QStringList m_sources;
};
