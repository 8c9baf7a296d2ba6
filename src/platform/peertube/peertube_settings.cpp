/*
 * Turns the JSON object of the PeerTube settings into checked values, stopping at the first thing
 * that is wrong. Unknown keys are looked for first, then the address, the channel and the
 * privacies are read in turn, so one message comes out per attempt. The file-level reader puts the
 * file's name before that message.
 */
#include "platform/peertube/peertube_settings.h"

#include "platform/signin/sign_in_settings.h"

#include <QStringList>

namespace {

std::optional<PeerTubePrivacy> privacyOf(const QJsonValue &value)
{
    // Only a missing key gets the default. A null or a number is not undefined: toString makes it
    // empty and it is refused below, as is "Private" with a capital.
    if (value.isUndefined())
        return PeerTubePrivacy::Private;
    const QString text = value.toString();
    if (text == u"private")
        return PeerTubePrivacy::Private;
    if (text == u"unlisted")
        return PeerTubePrivacy::Unlisted;
    if (text == u"public")
        return PeerTubePrivacy::Public;
    return std::nullopt;
}

} // namespace

std::optional<PeerTubeSettings> PeerTubeSettings::fromJson(const QJsonObject &object, QString *problem)
{
    // problem must point to a string: it is written on every refusal and left untouched on
    // success.
    const auto refuse = [problem](const QString &why) -> std::optional<PeerTubeSettings> {
        *problem = why;
        return std::nullopt;
    };
    // A misspelt key would otherwise fall back to a default without a word.
    static const QStringList known {u"provider"_qs, u"instance"_qs, u"channel"_qs, u"playlistPrivacy"_qs,
                                    u"videoPrivacy"_qs};
    for (const QString &key : object.keys()) {
        if (!known.contains(key))
            return refuse(QStringLiteral("the key \"%1\" is unknown").arg(key));
    }

    PeerTubeSettings settings;
    const QJsonValue instance = object.value(u"instance");
    if (!instance.isString())
        return refuse(QStringLiteral("\"instance\" must be the instance's address, such as https://tube.example.org"));
    settings.instance = QUrl(instance.toString(), QUrl::StrictMode);
    // A lone "/" counts as no path; it is removed below, so both spellings give the same instance.
    const bool bareOrigin = settings.instance.userInfo().isEmpty() && !settings.instance.hasQuery()
            && !settings.instance.hasFragment()
            && (settings.instance.path().isEmpty() || settings.instance.path() == u"/");
    if (!SignInSettings::isAllowedAddress(settings.instance) || !bareOrigin)
        return refuse(QStringLiteral("\"instance\" %1 is refused; it must be an HTTPS address with no path (plain "
                                     "HTTP only on this machine's loopback interface)")
                              .arg(settings.instance.toDisplayString()));
    settings.instance.setPath({});

    const QJsonValue channel = object.value(u"channel");
    // Leaving the key out is fine and gives an empty channel, but an empty string or null is
    // refused.
    if (!channel.isUndefined() && (!channel.isString() || channel.toString().isEmpty()))
        return refuse(QStringLiteral("\"channel\" must be a channel's name"));
    settings.channel = channel.toString();

    // Pairing each key with a pointer to its field puts both through the same check.
    for (const auto &[key, target] : {std::pair {u"playlistPrivacy"_qs, &settings.playlistPrivacy},
                                      std::pair {u"videoPrivacy"_qs, &settings.videoPrivacy}}) {
        const std::optional<PeerTubePrivacy> privacy = privacyOf(object.value(key));
        if (!privacy)
            return refuse(QStringLiteral("\"%1\" must be \"private\", \"unlisted\" or \"public\"").arg(key));
        *target = *privacy;
    }
    return settings;
}

std::optional<PeerTubeSettings> PeerTubeSettings::fromSignInSettings(const SignInSettings &file, QString *problem)
{
    std::optional<PeerTubeSettings> settings = fromJson(file.providerPart, problem);
    if (!settings)
        *problem = QStringLiteral("%1: %2").arg(file.source, *problem);
    return settings;
}
