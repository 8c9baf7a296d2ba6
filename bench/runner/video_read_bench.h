#pragma once

#include "bench_report.h"

#include <QList>
#include <QProcessEnvironment>
#include <QString>

// Reading videos with FFmpeg, as the catalogs do before they take one:
// - the catalog tool's `add` of many different short clips at once against
//   running `ffprobe` once per clip, taken in turn;
// - the app's own reader on a long 1080p file (its facts and the thumbnail
//   frame a tenth into it), held against a fixed time.
// The clips and the long file are made with the ffmpeg tool; the long file
// is kept in keepFolder, so that only the first run pays for it.
class VideoReadBench {
public:
    struct Options {
        QString catalogTool;   // the quorvell-catalog program
        QString scratchFolder; // the clips and the catalogs
        QString keepFolder;    // the long file, made once
        int clips = 200;
        int runs = 3; // of each, ffprobe and add
    };

    explicit VideoReadBench(Options options);

    // The two rows, or none when a run failed (the reason is logged).
    QList<BenchRow> run();

private:
    QStringList makeClips() const;
    QString longFile() const;
    std::optional<double> addAll(const QStringList &clips, int run) const;
    std::optional<double> probeAll(const QStringList &clips) const;

    Options m_options;
    QProcessEnvironment m_environment;
};
