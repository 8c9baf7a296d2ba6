#pragma once

#include <QJsonObject>
#include <QString>
#include <QUrl>

// Which sign-in provider the app uses, from sign-in.json in the per-user
// configuration folder. Without the file the embedded local provider is
// used. The file is the only setting the app reads. For OpenID Connect:
//   {"provider": "oidc", "issuer": "https://…", "clientId": "…",
//    "clientSecret": "…" (optional)}
// For any other provider the file's object is handed over as it is, for
// that provider to read its own keys (PeerTube: see PeerTubeSettings).
struct SignInSettings {
    enum class Provider { Local, OpenIdConnect, PeerTube, None };

    Provider provider = Provider::Local;
    QString problem; // why no provider could be chosen
    QUrl issuer;
    QString clientId;
    QString clientSecret;
    QJsonObject providerPart; // the whole object, for a provider that reads its own keys
    QString source;           // the file, as people see its name

    static QString defaultFilePath();
    static SignInSettings read(const QString &filePath);

    // HTTPS, or plain HTTP to this machine's loopback interface only.
    static bool isAllowedAddress(const QUrl &url);
};
