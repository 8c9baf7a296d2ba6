/*
 * Starts the app, its floor program and the screenshot tour as child processes, each with a
 * throw-away home, and turns their output into report rows. There are two ways to collect figures:
 * run follows the frame lines a program logs and then kills it, while runForJson lets a program
 * end by itself and reads its last line of output. startUp and memory take app and floor in turn
 * and hand the pairs to pairedRatio; idleScreens passes the tour's JSON to idleScreen. A failed
 * run is left out of the figures, so a report can rest on fewer runs than the options ask for, or
 * lack rows.
 */
#include "bench_runner.h"

#include "resident_memory.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <algorithm>
#include <cmath>

namespace {

constexpr int splashMs = 2000;          // the splash's fixed showing time
constexpr int processTimeoutMs = 60000; // one run, however slow the machine
const QString accountName = u"bench"_qs;
const QString accountPassword = u"bench password"_qs;

// The steady clock's own reading, not a time since some start of ours: run subtracts it from times
// that the child logs, so both processes must use the same clock.
std::int64_t nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
}

QJsonArray toJson(const QList<double> &values)
{
    QJsonArray array;
    for (double v : values)
        array.append(v);
    return array;
}

// Waits after the kill so that the process is gone before the caller removes the temporary home it
// was using.
void stop(QProcess &process)
{
    process.kill();
    process.waitForFinished(5000);
}

} // namespace

namespace BenchStats {

double median(QList<double> values)
{
    return percentile(std::move(values), 50);
}

double percentile(QList<double> values, double p)
{
    // No values give 0, which looks like a real figure in a report, so callers check for an empty
    // list where that matters.
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    // Nearest rank.
    const auto rank = qsizetype(std::ceil(p / 100.0 * double(values.size())));
    // The result is always one of the values, never a mean of two. For ten values, p = 50 gives
    // rank 5 and so index 4, the lower of the middle two; p = 95 gives rank 10, the largest. The
    // clamp covers p = 0, whose rank of 0 would give index -1.
    return values.at(std::clamp<qsizetype>(rank - 1, 0, values.size() - 1));
}

} // namespace BenchStats

BenchRunner::BenchRunner(Options options) : m_options(std::move(options)) { }

QString BenchRunner::appPath() const
{
    return m_options.binaryDir + u"/quorvell-admin"_qs;
}

QString BenchRunner::floorPath() const
{
    return m_options.binaryDir + u"/bench/quorvell-bench-floor"_qs;
}

QProcessEnvironment BenchRunner::environment(const QString &home) const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"HOME"_qs, home);
    // Inherited values of these would take precedence over HOME and lead the program out of its
    // throw-away folder.
    for (const char *name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"})
        env.remove(QString::fromLatin1(name));
    env.insert(u"QT_QPA_PLATFORM"_qs, m_options.platform);
    // Switches on the debug category for the frame lines that run waits for; without those lines
    // run ends in its timeout.
    env.insert(u"QT_LOGGING_RULES"_qs, u"quorvell.frames.debug=true"_qs);
    return env;
}

// Adds the account, asks for a token for it and writes that into the preferences file the app
// reads from this home. The home must be the one later passed to run, and this must come before
// the app starts.
bool BenchRunner::provisionSession(const QString &home) const
{
    const QString tool = m_options.binaryDir + u"/tools/accounts/quorvell-accounts"_qs;
    const auto runTool = [&](const QStringList &args) -> std::optional<QByteArray> {
        QProcess process;
        process.setProcessEnvironment(environment(home));
        process.start(tool, args);
        // Both calls get the password on standard input, which keeps it off the command line;
        // closing the channel then tells the tool that no more follows.
        process.write(accountPassword.toUtf8() + '\n');
        process.closeWriteChannel();
        if (!process.waitForFinished(processTimeoutMs) || process.exitCode() != 0) {
            qWarning("bench: %s %s failed: %s", qUtf8Printable(tool), qUtf8Printable(args.join(u' ')),
                     process.readAllStandardError().constData());
            return std::nullopt;
        }
        return process.readAllStandardOutput().trimmed();
    };
    if (!runTool({u"add"_qs, accountName}))
        return false;
    // Has to follow the add, as the token is for the account just made; both calls share one home.
    const std::optional<QByteArray> token = runTool({u"token"_qs, accountName});
    if (!token)
        return false;
    // The default data folder under HOME, which holds because environment removes XDG_DATA_HOME.
    const QDir dataDir(home + u"/.local/share/Quorvell/quorvell-admin"_qs);
    QFile preferences(dataDir.filePath(u"preferences.json"_qs));
    const QJsonObject values {{u"qvadmin.token"_qs, QString::fromLatin1(*token)}};
    // The folder is made first, since opening a file for writing does not create its parents. The
    // data reaches the disk at the latest when preferences is destroyed on return, before the
    // caller can start the app.
    return dataDir.mkpath(u"."_qs) && preferences.open(QIODevice::WriteOnly)
            && preferences.write(QJsonDocument(values).toJson()) > 0;
}

std::optional<QList<double>> BenchRunner::run(const QString &program, const QStringList &marks, const QString &home,
                                              int holdMs, double *residentKb) const
{
    static const QRegularExpression frameLine(u"first frame of (\\S+) at ([0-9.]+) ms"_qs);
    QProcess process;
    process.setProcessEnvironment(environment(home));
    process.setStandardOutputFile(QProcess::nullDevice());
    // Makes canReadLine, readLine and waitForReadyRead below work on standard error, where the
    // frame lines arrive.
    process.setReadChannel(QProcess::StandardError);
    // Read before the start, so the figures include the launch of the process itself.
    const std::int64_t startNs = nowNs();
    process.start(program, {});
    QList<double> shownMs;
    const QDeadlineTimer deadline(processTimeoutMs);
    // Complete lines are used up before the state is looked at, so marks logged just before an
    // exit still count. The wait is cut into steps of 100 ms so that an exit or the deadline is
    // noticed even when nothing is printed.
    while (shownMs.size() < marks.size()) {
        if (process.canReadLine()) {
            const QRegularExpressionMatch match = frameLine.match(QString::fromUtf8(process.readLine()));
            // Only the next expected mark counts; other frames are skipped, and a mark that comes
            // too early is lost. If startNs is 5000000000 and the line says 5250.0 ms, the mark
            // was shown after 250 ms.
            if (match.hasMatch() && match.captured(1) == marks.at(shownMs.size()))
                shownMs.append(match.captured(2).toDouble() - double(startNs) / 1e6);
        } else if (process.state() == QProcess::NotRunning || deadline.hasExpired()) {
            qWarning("bench: %s did not show %s", qUtf8Printable(program), qUtf8Printable(marks.at(shownMs.size())));
            stop(process);
            return std::nullopt;
        } else {
            process.waitForReadyRead(100);
        }
    }
    if (holdMs > 0) {
        QThread::msleep(holdMs);
        if (residentKb) {
            // Has to be read while the process still runs, so before stop. A failed reading fails
            // the whole run, and without a hold time residentKb is left untouched.
            const std::optional<double> kb = residentKbOf(process.processId());
            if (!kb) {
                stop(process);
                return std::nullopt;
            }
            *residentKb = *kb;
        }
    }
    stop(process);
    return shownMs;
}

std::optional<QJsonObject> BenchRunner::runTour(const QStringList &arguments, int extraMs) const
{
    return runForJson(m_options.binaryDir + u"/tools/screenshot_tour/quorvell-tour"_qs, arguments, extraMs);
}

std::optional<QJsonObject> BenchRunner::runFloor(const QStringList &arguments, int extraMs) const
{
    return runForJson(floorPath(), arguments, extraMs);
}

std::optional<QJsonObject> BenchRunner::runForJson(const QString &program, const QStringList &arguments,
                                                   int extraMs) const
{
    // Declared before process, so it is destroyed after it and the folder outlives the program
    // using it.
    QTemporaryDir home;
    QProcess process;
    process.setProcessEnvironment(environment(home.path()));
    process.start(program, arguments);
    // extraMs is for time the program spends measuring on purpose: ten idle seconds make the limit
    // 70 s.
    if (!process.waitForFinished(processTimeoutMs + extraMs) || process.exitCode() != 0) {
        qWarning("bench: %s %s failed: %s", qUtf8Printable(QFileInfo(program).fileName()),
                 qUtf8Printable(arguments.join(u' ')), process.readAllStandardError().right(2000).constData());
        stop(process);
        return std::nullopt;
    }
    const QList<QByteArray> lines = process.readAllStandardOutput().trimmed().split('\n');
    // Earlier lines may be anything. Empty output still splits into one empty line, so last() is
    // valid and the parse simply finds no object.
    const QJsonDocument result = QJsonDocument::fromJson(lines.last());
    if (!result.isObject())
        return std::nullopt;
    return result.object();
}

QList<BenchRow> BenchRunner::startUp()
{
    QList<PairedRun> splash;
    QList<double> appLogin;
    for (int i = 0; i < m_options.startRuns; ++i) {
        // In turn, so that whatever else the machine does falls on both alike.
        QTemporaryDir floorHome;
        const auto floorShown = run(floorPath(), {u"window"_qs}, floorHome.path());
        QTemporaryDir appHome;
        const auto appShown = run(appPath(), {u"window"_qs, u"EmailLogin"_qs}, appHome.path());
        // Needs no floor run beside it, so this list can be longer than splash. A login frame at
        // 2900 ms counts as 900 ms.
        if (appShown)
            appLogin.append(appShown->at(1) - splashMs);
        if (floorShown && appShown)
            splash.append({appShown->at(0), floorShown->at(0)});
    }
    // Without a single complete pair the login row is dropped as well. With one, appLogin cannot
    // be empty, so its median is a real figure.
    if (splash.isEmpty())
        return {};
    BenchRow login {m_options.label,
                    u"start to first login frame, less 2 s splash"_qs,
                    u"ms"_qs,
                    BenchStats::median(appLogin),
                    std::nullopt,
                    BenchRow::Goal::None,
                    0,
                    {{u"app"_qs, toJson(appLogin)}}};
    return {BenchRows::pairedRatio(m_options.label, u"start to first frame (splash)"_qs, u"ms"_qs, splash, 1.25),
            login};
}

QList<BenchRow> BenchRunner::memory()
{
    constexpr int holdMs = 5000;
    QList<PairedRun> runs;
    for (int i = 0; i < m_options.memoryRuns; ++i) {
        QTemporaryDir floorHome;
        double floorKb = 0;
        const bool floorRead = run(floorPath(), {u"window"_qs}, floorHome.path(), holdMs, &floorKb).has_value();
        QTemporaryDir appHome;
        double appKb = 0;
        // The session has to be stored first, for the dashboard's mark to be reached without a
        // login. The && skips the app run when that fails.
        const bool appRead = provisionSession(appHome.path())
                && run(appPath(), {u"window"_qs, u"BottomBarTab"_qs}, appHome.path(), holdMs, &appKb);
        if (floorRead && appRead)
            runs.append({appKb, floorKb});
    }
    if (runs.isEmpty())
        return {};
    // Readings are in kB, and the scale of 1024 turns the medians into MB: 204800 becomes 200. The
    // samples stay in kB.
    BenchRow row = BenchRows::pairedRatio(m_options.label, u"resident memory, dashboard shown 5 s"_qs, u"MB"_qs, runs,
                                          1.3, 1024);
    // Offscreen the floor maps no GL driver, so the ratio weighs the app's
    // libraries and screens against almost nothing: a figure to watch, not
    // a goal (docs/performance.md).
    if (m_options.platform == u"offscreen")
        row.goalKind = BenchRow::Goal::None;
    return {row};
}

QList<BenchRow> BenchRunner::idleScreens()
{
    QList<BenchRow> rows;
    const QStringList screens {u"login"_qs, u"dashboard"_qs, u"playlists"_qs, u"details"_qs, u"create-playlist"_qs};
    for (const QString &screen : screens)
        if (const std::optional<QJsonObject> result = runTour(
                    {u"--idle"_qs, screen, QString::number(m_options.idleSeconds)}, m_options.idleSeconds * 1000))
            rows += BenchRows::idleScreen(m_options.label, screen, screen == u"dashboard"_qs, *result);
    return rows;
}

namespace BenchRows {

BenchRow pairedRatio(const QString &platform, const QString &measure, const QString &unit, const QList<PairedRun> &runs,
                     double goal, double scale)
{
    QList<double> app, floor, ratios;
    for (const PairedRun &run : runs) {
        app.append(run.app);
        floor.append(run.floor);
        // A floor of zero has no ratio, so ratios may hold fewer entries than the other two lists
        // and must not be matched to them by index.
        if (run.floor > 0)
            ratios.append(run.app / run.floor);
    }
    // For the pairs 300/200, 330/300 and 250/250 the medians are 300 and 250, so the ratio is 1.20
    // and the spread 1.00 to 1.50. Against a goal of 1.25 the row passes although one pair exceeds
    // it. The scale divides both medians and so leaves the ratio alone.
    return {platform,
            measure,
            unit,
            BenchStats::median(app) / scale,
            BenchStats::median(floor) / scale,
            BenchRow::Goal::RatioToFloor,
            goal,
            {{u"app"_qs, toJson(app)}, {u"floor"_qs, toJson(floor)}, {u"ratios"_qs, toJson(ratios)}}};
}

QList<BenchRow> idleScreen(const QString &platform, const QString &screen, bool animated, const QJsonObject &result)
{
    // A missing key gives an empty list, so an incomplete result leads to fewer rows and not to a
    // failure.
    const auto numbers = [&result](const QString &key) {
        QList<double> values;
        for (const QJsonValue v : result[key].toArray())
            values.append(v.toDouble());
        return values;
    };
    const double cpuSeconds = result[u"cpuSeconds"_qs].toDouble();
    // The lower bound keeps the divisions below defined when the time is missing or zero.
    const double wallSeconds = std::max(result[u"wallSeconds"_qs].toDouble(), 1e-3);
    const QList<double> costs = numbers(u"frameCostsMs"_qs);
    const double framesPerSecond = double(costs.size()) / wallSeconds;
    const QJsonObject samples {{u"frames"_qs, costs.size()},
                               {u"cpuSeconds"_qs, cpuSeconds},
                               {u"wallSeconds"_qs, result[u"wallSeconds"_qs]}};
    // The frame rate is part of the measure's text, so this row's name changes from run to run and
    // does not serve as a key for comparing reports. CPU time of 0.3 s in 10 s gives 3 %: within
    // the limit of an animated screen, over that of a still one.
    QList<BenchRow> rows {{platform, u"idle CPU, %1 (%2 frames/s)"_qs.arg(screen).arg(framesPerSecond, 0, 'f', 1),
                           u"% of a core"_qs, 100.0 * cpuSeconds / wallSeconds, std::nullopt, BenchRow::Goal::Below,
                           animated ? 10.0 : 0.5, samples}};
    if (!animated)
        return rows;
    // How often the decorations really move: the idle CPU figure alone
    // cannot tell cheap frames from few frames.
    rows.append({platform, u"%1 frames shown per second"_qs.arg(screen), u"frames/s"_qs, framesPerSecond, std::nullopt,
                 BenchRow::Goal::None, 0, samples});
    // Guards the division by the number of frames below, and keeps the median of nothing from
    // being reported as 0 ms. The frame rate row above then already shows 0.
    if (costs.isEmpty())
        return rows;
    // Spreads all CPU time of the period over the frames, including work unrelated to drawing: 0.3
    // s over 600 frames gives 0.5 ms.
    rows.append({platform, u"%1 CPU time per frame (all threads)"_qs.arg(screen), u"ms"_qs,
                 1000.0 * cpuSeconds / double(costs.size()), std::nullopt, BenchRow::Goal::None, 0, samples});
    rows.append({platform,
                 u"%1 frame time from tick to swap, median"_qs.arg(screen),
                 u"ms"_qs,
                 BenchStats::median(costs),
                 std::nullopt,
                 BenchRow::Goal::None,
                 0,
                 {{u"frameCostsMs"_qs, toJson(costs)}, {u"frameRenderMs"_qs, toJson(numbers(u"frameRenderMs"_qs))}}});
    // The one frame time that is held to a goal. Its samples are empty because the median's row
    // already carries the same costs.
    rows.append({platform,
                 u"%1 frame time from tick to swap, 95th percentile"_qs.arg(screen),
                 u"ms"_qs,
                 BenchStats::percentile(costs, 95),
                 std::nullopt,
                 BenchRow::Goal::Below,
                 16.7,
                 {}});
    return rows;
}

} // namespace BenchRows
