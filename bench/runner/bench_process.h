#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <optional>

// Running the programs a benchmark times, and readying their input.
namespace BenchProcess {

constexpr int timeoutMs = 300000; // one gigabyte copied or sent on a slow, busy machine

// The time of one run of program to its end, in ms, with input written to
// its standard input; none when it fails (the reason is logged). cpuMs,
// when given, gets the processor time the program spent (user and system).
// With a mark, markMs gets when the program first printed a line starting
// with it, in ms from the start; a run that never prints it fails.
std::optional<double> timed(const QString &program, const QStringList &arguments,
                            const QProcessEnvironment &environment, const QByteArray &input = {},
                            double *cpuMs = nullptr, const QByteArray &mark = {}, double *markMs = nullptr);

// The environment the timed programs run in: this one's, with their home
// in scratchFolder, so that nothing they do reaches the user's own files.
QProcessEnvironment scratchEnvironment(const QString &scratchFolder);

// Outside the timing: flushes what earlier runs left dirty and reads
// source so that every timed run finds it in the page cache.
bool settle(const QString &source, const QProcessEnvironment &environment);

} // namespace BenchProcess
