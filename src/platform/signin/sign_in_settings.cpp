/*
 * Chooses the sign-in provider from a JSON file and checks the settings it needs. No file means
 * the local provider, while one that cannot be read or parsed yields Provider::None with a problem
 * text, so damage does not pass for a missing file.
 */
#include "platform/signin/sign_in_settings.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

QString SignInSettings::defaultFilePath()
{
    // An empty location gives an empty path, which read() treats as no file.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    return folder.isEmpty() ? QString() : QDir(folder).filePath(QStringLiteral("sign-in.json"));
}

bool SignInSettings::isAllowedAddress(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    // QUrl lower-cases scheme and host when parsing, so plain comparisons are enough.
    if (url.scheme() == u"https")
        return true;
    if (url.scheme() != u"http")
        return false;
    const QHostAddress address(url.host());
    return url.host() == u"localhost" || (!address.isNull() && address.isLoopback());
}

SignInSettings SignInSettings::read(const QString &filePath)
{
    QFile file(filePath);
    if (filePath.isEmpty() || !file.exists())
        return {};
    const QString shown = QDir::toNativeSeparators(filePath);
    const auto unusable = [](const QString &problem) {
        SignInSettings settings;
        settings.provider = Provider::None;
        settings.problem = problem;
        return settings;
    };
    if (!file.open(QIODevice::ReadOnly))
        return unusable(QStringLiteral("cannot read %1: %2").arg(shown, file.errorString()));
    QJsonParseError error;
    // At most 64 KiB is read, which bounds the memory used; JSON cut off there fails to parse.
    const QJsonDocument document = QJsonDocument::fromJson(file.read(64 * 1024), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return unusable(QStringLiteral("%1 does not hold a JSON object").arg(shown));
    const QJsonObject object = document.object();
    // A missing key, or a value that is not a string, counts as "local".
    const QString provider = object.value(u"provider").toString(u"local"_qs);
    if (provider == u"local")
        return {};
    if (provider == u"peertube") {
        // Only the provider's name has been checked here; the keys in providerPart have not.
        SignInSettings settings;
        settings.provider = Provider::PeerTube;
        settings.providerPart = object;
        settings.source = shown;
        return settings;
    }
    if (provider != u"oidc")
        return unusable(QStringLiteral("%1 names an unknown provider \"%2\"").arg(shown, provider));

    SignInSettings settings;
    settings.provider = Provider::OpenIdConnect;
    settings.issuer = QUrl(object.value(u"issuer").toString());
    settings.clientId = object.value(u"clientId").toString();
    settings.clientSecret = object.value(u"clientSecret").toString();
    // unusable() starts from fresh settings, so the client secret read above is not handed on with
    // the problem.
    if (settings.clientId.isEmpty())
        return unusable(QStringLiteral("%1 gives no clientId").arg(shown));
    // A missing issuer is an empty URL without a host, so it is refused here too.
    if (!isAllowedAddress(settings.issuer))
        return unusable(QStringLiteral("%1: the issuer %2 is refused; it must be HTTPS (plain HTTP only on "
                                       "this machine's loopback interface)")
                                .arg(shown, settings.issuer.toDisplayString()));
    return settings;
}
