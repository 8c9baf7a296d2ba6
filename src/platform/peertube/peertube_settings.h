#pragma once

#include <QJsonObject>
#include <QString>
#include <QUrl>

#include <optional>

struct SignInSettings;

// Who may see a playlist or video made on the instance; the values are the
// instance's own privacy ids.
enum class PeerTubePrivacy { Public = 1, Unlisted = 2, Private = 3 };

// The PeerTube part of sign-in.json:
//   {"provider": "peertube", "instance": "https://tube.example.org",
//    "channel": "…" (optional), "playlistPrivacy" and "videoPrivacy":
//    "private" (the default), "unlisted" or "public"}
struct PeerTubeSettings {
    QUrl instance; // scheme, host and port only
    QString channel;
    PeerTubePrivacy playlistPrivacy = PeerTubePrivacy::Private;
    PeerTubePrivacy videoPrivacy = PeerTubePrivacy::Private;

    // The settings the object gives, or nothing, with problem naming the key
    // that is wrong: an unknown key, a value of the wrong kind, or an
    // instance that is not a bare HTTPS origin (plain HTTP only on this
    // machine's loopback interface).
    static std::optional<PeerTubeSettings> fromJson(const QJsonObject &object, QString *problem);

    // The same, from the sign-in settings file that chose PeerTube; the
    // problem then names the file as well.
    static std::optional<PeerTubeSettings> fromSignInSettings(const SignInSettings &file, QString *problem);
};
