// The bytes a server sends back for an upload chunk, read by
// HttpAnswerReader: the first byte picks where the connection splits them
// and whether it closes after them, the rest is the answer.

#include "fuzz_support.h"
#include "platform/peertube/http_answer_reader.h"

namespace {

// Small, so that inputs of a few hundred bytes reach it.
constexpr qsizetype bodyLimit = 64;

HttpAnswerReader readIn(const QByteArray &answer, qsizetype piece, bool closed)
{
    HttpAnswerReader reader(bodyLimit);
    for (qsizetype at = 0; at < answer.size(); at += piece)
        reader.feed(QByteArrayView(answer).sliced(at, std::min(piece, answer.size() - at)));
    if (closed)
        reader.endOfStream();
    return reader;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray answer = fuzz::bytesOf(data + 1, size - 1);
    const qsizetype piece = (data[0] & 0x7f) + 1;
    const bool closed = data[0] & 0x80;

    const HttpAnswerReader whole = readIn(answer, std::max<qsizetype>(answer.size(), 1), closed);
    const HttpAnswerReader split = readIn(answer, piece, closed);
    fuzz::require(whole.state() == split.state(), "how the bytes are split does not change the outcome");
    fuzz::require(whole.body().size() <= bodyLimit, "a body never grows past its limit");
    fuzz::require((whole.state() == HttpAnswerReader::Broken) != whole.problem().isEmpty(),
                  "a broken answer, and only one, says why");
    if (whole.state() == HttpAnswerReader::Complete) {
        fuzz::require(whole.status() >= 200 && whole.status() <= 599, "a complete answer has a final status");
        fuzz::require(split.status() == whole.status() && split.body() == whole.body()
                              && split.headers() == whole.headers(),
                      "split or whole, the same answer is read");
    }
    return 0;
}
