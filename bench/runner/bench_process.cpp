/*
 * Runs a child program to its end and times it, builds the environment it runs in and warms the
 * file it will read. timed blocks its caller until the child ends or the time limit passes, and
 * settle also goes through it to run sync. settle belongs before a measured run, because what it
 * leaves in the page cache is what that run reads.
 */
#include "bench_process.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <sys/resource.h>

namespace BenchProcess {

std::optional<double> timed(const QString &program, const QStringList &arguments,
                            const QProcessEnvironment &environment, const QByteArray &input, double *cpuMs,
                            const QByteArray &mark, double *markMs)
{
    // What the children waited for have spent; the program is the only one
    // waited for meanwhile.
    const auto childrenCpuMs = [] {
        // The kernel counts a child here only once it has ended and been waited for, so the second
        // reading has to come after waitForFinished.
        rusage usage {};
        getrusage(RUSAGE_CHILDREN, &usage);
        const auto ms = [](const timeval &t) { return double(t.tv_sec) * 1000 + double(t.tv_usec) / 1000; };
        return ms(usage.ru_utime) + ms(usage.ru_stime);
    };
    const double cpuBefore = childrenCpuMs();
    QProcess process;
    process.setProcessEnvironment(environment);
    QElapsedTimer clock;
    std::optional<double> markedMs;
    QByteArray line; // the line printed so far, while the mark is awaited
    if (mark.isEmpty()) {
        process.setStandardOutputFile(QProcess::nullDevice());
    } else {
        // waitForFinished below hands the output over as it comes.
        QObject::connect(&process, &QProcess::readyReadStandardOutput, [&] {
            const QByteArray output = process.readAllStandardOutput();
            for (qsizetype from = 0; from < output.size() && !markedMs;) {
                const qsizetype end = output.indexOf('\n', from);
                // Output may arrive cut anywhere, so an unfinished line is kept for the next
                // chunk: with the mark "ready", the chunks "rea" and "dy\n" match on the second.
                line += output.mid(from, end < 0 ? -1 : end - from);
                if (line.startsWith(mark))
                    markedMs = double(clock.nsecsElapsed()) / 1e6;
                if (end < 0)
                    break;
                line.clear();
                from = end + 1;
            }
        });
    }
    clock.start();
    process.start(program, arguments);
    if (!input.isEmpty()) {
        process.write(input);
        // Signals end of input; a program that reads to the end would otherwise wait until the
        // timeout.
        process.closeWriteChannel();
    }
    const bool finished = process.waitForFinished(timeoutMs);
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    if (cpuMs)
        *cpuMs = childrenCpuMs() - cpuBefore;
    if (!finished || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0
        || (!mark.isEmpty() && !markedMs)) {
        qWarning("bench: %s %s failed: %s", qUtf8Printable(program), qUtf8Printable(arguments.join(u' ')),
                 process.readAllStandardError().right(2000).constData());
        // After a timeout the program is still running, so it is ended before process goes out of
        // scope.
        process.kill();
        process.waitForFinished(5000);
        return std::nullopt;
    }
    if (markMs && markedMs)
        *markMs = *markedMs;
    return ms;
}

QProcessEnvironment scratchEnvironment(const QString &scratchFolder)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"HOME"_qs, QDir(scratchFolder).filePath(u"home"_qs));
    // Unset, these fall back to folders under HOME; an inherited value would lead out of the
    // scratch folder.
    for (const char *name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        environment.remove(QString::fromLatin1(name));
    return environment;
}

bool settle(const QString &source, const QProcessEnvironment &environment)
{
    if (!timed(u"sync"_qs, {}, environment))
        return false;
    QFile file(source);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    constexpr qint64 blockBytes = qint64(8) << 20;
    while (!file.read(blockBytes).isEmpty()) { }
    // read returns nothing both at the end and on an error, so only error() tells the two apart.
    return file.error() == QFileDevice::NoError;
}

} // namespace BenchProcess
