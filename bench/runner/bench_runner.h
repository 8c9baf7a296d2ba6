#pragma once

#include "bench_report.h"

#include <QDir>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include <optional>

// Runs the app, its floor and the idle tour as separate processes on one
// platform plugin and turns what they report into rows of the report.
class BenchRunner {
public:
    struct Options {
        QString platform;   // QT_QPA_PLATFORM for the measured processes
        QString label;      // how the platform is named in the report
        QString binaryDir;  // the build folder
        int startRuns = 10; // start-ups of each program, taken in turn
        int memoryRuns = 5; // likewise, for resident memory (median taken)
        int idleSeconds = 10;
    };

    explicit BenchRunner(Options options);

    QList<BenchRow> startUp();
    QList<BenchRow> memory();
    QList<BenchRow> idleScreens();

    const Options &options() const { return m_options; }
    QString appPath() const;

    // A fresh user: own home, so the app's files land in a throw-away folder.
    QProcessEnvironment environment(const QString &home) const;
    // An account and a valid session stored in that user's preferences.
    bool provisionSession(const QString &home) const;
    // Starts program, waits for the frame marks it logs (in order) and
    // returns when each was shown, in ms after the start; empty on failure.
    // With holdMs, keeps it running that long after the last mark and reads
    // its resident memory (kB) into residentKb.
    std::optional<QList<double>> run(const QString &program, const QStringList &marks, const QString &home,
                                     int holdMs = 0, double *residentKb = nullptr) const;
    // Runs the tour with arguments as a fresh user and gives the JSON object
    // it prints last; none when it fails or takes longer than the usual
    // limit and extraMs.
    std::optional<QJsonObject> runTour(const QStringList &arguments, int extraMs = 0) const;
    // The floor program with arguments, its last line of output read as a
    // JSON object, as runTour does.
    std::optional<QJsonObject> runFloor(const QStringList &arguments, int extraMs = 0) const;

private:
    QString floorPath() const;
    std::optional<QJsonObject> runForJson(const QString &program, const QStringList &arguments, int extraMs) const;

    Options m_options;
};

// One figure of the app and of the floor, taken in turn.
struct PairedRun {
    double app = 0;
    double floor = 0;
};

namespace BenchStats {
double median(QList<double> values);
double percentile(QList<double> values, double p);
} // namespace BenchStats

namespace BenchRows {
// The ratio of the medians against goal, with the spread of the single
// pairs' ratios; each figure is divided by scale (a unit change).
BenchRow pairedRatio(const QString &platform, const QString &measure, const QString &unit, const QList<PairedRun> &runs,
                     double goal, double scale = 1);
// The rows of one idle screen from what the idle tour reported; animated
// screens also get their frame rate, CPU time per frame and frame times.
QList<BenchRow> idleScreen(const QString &platform, const QString &screen, bool animated, const QJsonObject &result);
} // namespace BenchRows
