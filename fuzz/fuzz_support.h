#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

// Helpers shared by the fuzz targets. Each target defines
// LLVMFuzzerTestOneInput; libFuzzer drives it under Clang, replay_main.cpp
// feeds it the committed corpus everywhere else.

namespace fuzz {

// Drops Qt's log output: a target meets thousands of broken inputs a
// second and every one is logged by design. Fatal messages still abort.
void silenceLog();

// The input as bytes (shared, not copied: valid during the call only).
inline QByteArray bytesOf(const std::uint8_t *data, std::size_t size)
{
    return QByteArray::fromRawData(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
}

// An HTTP answer made from the input: the first two bytes pick the status
// (200 when there are fewer), the next up to the first newline is one
// header's value, the rest is the body.
struct HttpAnswer {
    int status = 200;
    QByteArray header;
    QByteArray body;
};
HttpAnswer httpAnswerOf(const QByteArray &input);

// Writes the input to this process's scratch file and returns its path, for
// code whose only way in is a file.
QString writeScratchFile(const QByteArray &bytes);

// Stops the run with a message when an expectation about the code under
// test does not hold, so libFuzzer keeps the input that broke it.
void require(bool holds, const char *what);

} // namespace fuzz
