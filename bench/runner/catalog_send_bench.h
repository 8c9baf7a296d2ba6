#pragma once

#include "bench_report.h"

#include <QList>
#include <QProcessEnvironment>
#include <QString>

#include <optional>

// Times sending a large video into a throw-away local catalog with the
// catalog tool's `add` against `cp` of the same file on the same disk,
// taken in turn. Both start with the source in the page cache and no
// dirty pages left by the run before, and both end with the copy on disk:
// `add` flushes its copy before it commits, so the copy made by `cp` is
// flushed too (and the time of `cp` alone is kept in the samples).
class CatalogSendBench {
public:
    struct Options {
        QString catalogTool;   // the quorvell-catalog program
        QString scratchFolder; // holds the source, the copies and the catalogs
        QString clip;          // a short video the player opens
        qint64 sizeBytes = qint64(1) << 30;
        int runs = 3; // of each, cp and add
    };

    explicit CatalogSendBench(Options options);

    // The row of add / cp, or none when a run failed (the reason is logged).
    QList<BenchRow> run();

    // Writes clip to path and pads it with bytes after its end up to
    // sizeBytes. The padding is written out and is not zeros, so no file
    // system can copy it as a hole or squeeze it.
    static bool writePaddedVideo(const QString &clip, const QString &path, qint64 sizeBytes);

private:
    std::optional<double> sendOnce(const QString &source, int run) const;

    Options m_options;
    QProcessEnvironment m_environment;
};
