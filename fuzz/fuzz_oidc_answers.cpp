// What an OpenID Connect provider answers: the first two input bytes pick
// the HTTP status, the rest is the body, read both as a discovery document
// and as a password grant's answer.

#include "fuzz_support.h"
#include "platform/signin/oidc_answers.h"
#include "platform/signin/sign_in_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray input = fuzz::bytesOf(data, size);
    const int status = input.size() >= 2 ? quint8(input.at(0)) * 256 + quint8(input.at(1)) : 200;
    const QByteArray body = input.size() >= 2 ? input.mid(2) : input;

    if (const std::optional<OidcEndpoints> endpoints = readDiscoveryDocument(body)) {
        fuzz::require(SignInSettings::isAllowedAddress(endpoints->token), "the token endpoint is allowed");
        fuzz::require(SignInSettings::isAllowedAddress(endpoints->userInfo), "the UserInfo endpoint is allowed");
    }

    const OidcTokenAnswer answer = readTokenAnswer(status, body);
    if (answer.outcome == SignInReply::Accepted)
        fuzz::require(status == 200 && !answer.token.isEmpty(), "only a 200 answer with a token is accepted");
    else
        fuzz::require(answer.token.isEmpty(), "no token without acceptance");
    if (status == 401 || status == 403)
        fuzz::require(answer.outcome == SignInReply::Refused, "401 and 403 refuse");
    return 0;
}
