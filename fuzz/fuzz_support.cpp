/*
 * Shared plumbing of the fuzz targets: it cuts an input into the parts a target needs or puts it
 * in a file, and ends the process when an expectation fails.
 */
#include "fuzz_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace fuzz {

void silenceLog()
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
}

QString writeScratchFile(const QByteArray &bytes)
{
    // Static, so one folder serves the whole process and each input overwrites the one before.
    static QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("input"));
    // Closed on return, which flushes the bytes before the caller opens the path.
    QFile file(path);
    require(file.open(QIODevice::WriteOnly | QIODevice::Truncate), "the scratch file can be written");
    require(file.write(bytes) == bytes.size(), "the whole input reaches the scratch file");
    return path;
}

HttpAnswer httpAnswerOf(const QByteArray &input)
{
    HttpAnswer answer;
    QByteArray rest = input;
    if (input.size() >= 2) {
        // The bytes 0x01 0x94 give 1 * 256 + 148 = 404.
        answer.status = quint8(input.at(0)) * 256 + quint8(input.at(1));
        rest = input.mid(2);
    }
    const qsizetype newline = rest.indexOf('\n');
    answer.header = newline < 0 ? QByteArray() : rest.left(newline);
    answer.body = newline < 0 ? rest : rest.mid(newline + 1);
    return answer;
}

void require(bool holds, const char *what)
{
    if (holds)
        return;
    std::fprintf(stderr, "Expectation failed: %s\n", what);
    std::abort();
}

} // namespace fuzz

// libFuzzer calls this once before the first input; so does replay_main.cpp.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::silenceLog();
    return 0;
}
