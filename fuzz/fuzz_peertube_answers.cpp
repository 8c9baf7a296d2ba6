// What a PeerTube instance answers: the first two input bytes pick the HTTP
// status, the next up to the first newline is the x-peertube-otp header, the
// rest is the body, read as a client, token and account answer alike.

#include "fuzz_support.h"
#include "platform/peertube/peertube_answers.h"

#include <QRegularExpression>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray input = fuzz::bytesOf(data, size);
    const int status = input.size() >= 2 ? quint8(input.at(0)) * 256 + quint8(input.at(1)) : 200;
    const QByteArray rest = input.size() >= 2 ? input.mid(2) : input;
    const qsizetype newline = rest.indexOf('\n');
    const QByteArray header = newline < 0 ? QByteArray() : rest.left(newline);
    const QByteArray body = newline < 0 ? rest : rest.mid(newline + 1);

    if (const std::optional<PeerTubeClient> client = readClientAnswer(body))
        fuzz::require(!client->id.isEmpty() && !client->secret.isEmpty(), "a client has an id and a secret");

    const PeerTubeTokenAnswer answer = readTokenAnswer(status, header, body);
    if (answer.kind == PeerTubeTokenAnswer::Issued)
        fuzz::require(status == 200 && !answer.tokens.access.isEmpty(), "only a 200 answer with a token issues one");
    else
        fuzz::require(answer.tokens.access.isEmpty() && answer.tokens.refresh.isEmpty(), "no token unless issued");
    if (status == 200)
        fuzz::require(answer.kind == PeerTubeTokenAnswer::Issued || answer.kind == PeerTubeTokenAnswer::Unanswered,
                      "a 200 answer is never a refusal");
    static const QRegularExpression identifier(u"^([a-z][a-z0-9_]{0,63})?$"_qs);
    fuzz::require(identifier.match(answer.code).hasMatch(), "an error code is a plain identifier");

    if (const std::optional<int> role = readUserRole(body); role && isStaffRole(*role))
        fuzz::require(*role == 0 || *role == 1, "only administrators and moderators are staff");
    return 0;
}
