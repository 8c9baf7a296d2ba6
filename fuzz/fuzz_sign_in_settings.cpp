// The sign-in settings file: whatever it holds, it chooses a provider or
// none with a reason, and an OpenID Connect issuer or a PeerTube instance
// is always one the app may speak to.

#include "fuzz_support.h"
#include "platform/peertube/peertube_settings.h"
#include "platform/signin/sign_in_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const SignInSettings settings = SignInSettings::read(fuzz::writeScratchFile(fuzz::bytesOf(data, size)));
    switch (settings.provider) {
    case SignInSettings::Provider::OpenIdConnect:
        fuzz::require(SignInSettings::isAllowedAddress(settings.issuer), "the issuer's address is allowed");
        fuzz::require(!settings.clientId.isEmpty(), "an OpenID Connect client has an id");
        break;
    case SignInSettings::Provider::PeerTube: {
        QString problem;
        const std::optional<PeerTubeSettings> peerTube = PeerTubeSettings::fromSignInSettings(settings, &problem);
        fuzz::require(peerTube ? SignInSettings::isAllowedAddress(peerTube->instance) : !problem.isEmpty(),
                      "the instance's address is allowed, or the settings come with a reason");
        break;
    }
    case SignInSettings::Provider::None:
        fuzz::require(!settings.problem.isEmpty(), "no provider comes with a reason");
        break;
    case SignInSettings::Provider::Local:
        break;
    }
    return 0;
}
