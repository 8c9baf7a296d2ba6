// What a PeerTube instance answers (fuzz::httpAnswerOf), its header read as
// x-peertube-otp and its body read as a client, token and account answer alike.

#include "fuzz_support.h"
#include "platform/peertube/peertube_answers.h"

#include <QRegularExpression>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // The input's bytes are borrowed, not copied, so nothing read here may outlive this call.
    const auto [status, header, body] = fuzz::httpAnswerOf(fuzz::bytesOf(data, size));

    if (const std::optional<PeerTubeClient> client = readClientAnswer(body))
        fuzz::require(!client->id.isEmpty() && !client->secret.isEmpty(), "a client has an id and a secret");

    const PeerTubeTokenAnswer answer = readTokenAnswer(status, header, body);
    if (answer.kind == PeerTubeTokenAnswer::Issued)
        fuzz::require(status == 200 && !answer.tokens.access.isEmpty(), "only a 200 answer with a token issues one");
    else
        fuzz::require(answer.tokens.access.isEmpty() && answer.tokens.refresh.isEmpty(), "no token unless issued");
    // A 200 whose body holds no usable token has to come out as Unanswered.
    if (status == 200)
        fuzz::require(answer.kind == PeerTubeTokenAnswer::Issued || answer.kind == PeerTubeTokenAnswer::Unanswered,
                      "a 200 answer is never a refusal");
    // The optional group lets an empty code through; the longest code is one letter and 63 further
    // characters, 64 in all.
    static const QRegularExpression identifier(u"^([a-z][a-z0-9_]{0,63})?$"_qs);
    fuzz::require(identifier.match(answer.code).hasMatch(), "an error code is a plain identifier");

    // Other roles may be read without failing; the check trips only when isStaffRole counts
    // something besides 0 or 1 as staff.
    if (const std::optional<int> role = readUserRole(body); role && isStaffRole(*role))
        fuzz::require(*role == 0 || *role == 1, "only administrators and moderators are staff");
    return 0;
}
