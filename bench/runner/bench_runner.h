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
        int memoryRuns = 1;
        int idleSeconds = 10;
    };

    explicit BenchRunner(Options options);

    QList<BenchRow> startUp();
    QList<BenchRow> memory();
    QList<BenchRow> idleScreens();

private:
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
    std::optional<QJsonObject> runIdleTour(const QString &screen) const;

    QString appPath() const;
    QString floorPath() const;

    Options m_options;
};

namespace BenchStats {
double median(QList<double> values);
double percentile(QList<double> values, double p);
} // namespace BenchStats
