#pragma once

#include "bench_report.h"
#include "peertube_bench_server.h"

#include <QList>
#include <QString>

#include <chrono>
#include <optional>

// Times sending a large video to the PeerTube test server on loopback with
// peertube-send (the app's sign-in, catalog and resumable upload, in chunks)
// against one curl PUT of the whole file into an upload session opened on
// the same server as the app opens it, taken in turn. The server is started
// here and forgets each upload after its run; every run starts with the
// source in the page cache. With a round trip, both reach the server
// through a DelayRelay, as over a distant link.
class PeerTubeUploadBench {
public:
    struct Options {
        QString sendTool;     // the peertube-send program
        QString serverScript; // tests/servers/peertube/peertube_server.mjs
        QString scratchFolder;
        QString clip; // a short video, padded to the size sent
        qint64 sizeBytes = qint64(1) << 30;
        int runs = 3; // of each, curl and the app
        // Above 0: every request, the app's and curl's, goes through a relay
        // that delays each direction by half of it.
        std::chrono::milliseconds roundTrip {0};
    };

    explicit PeerTubeUploadBench(Options options);

    // The rows of app / curl, wall time and (on loopback) processor time,
    // or none when a run failed (the reason is logged).
    QList<BenchRow> run();

private:
    // Each gives its run's time and puts the processor time it took in cpuMs.
    // The app's sendingMs is the part after it was signed in: the sending
    // alone, as curl's PUT into a session opened for it is.
    std::optional<double> appOnce(const QString &source, int run, double *cpuMs, double *sendingMs) const;
    std::optional<double> curlOnce(const QString &source, double *cpuMs) const;

    Options m_options;
    PeerTubeBenchServer m_server;
};
