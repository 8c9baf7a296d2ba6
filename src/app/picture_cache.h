#pragma once

#include <QQmlNetworkAccessManagerFactory>
#include <QString>
#include <QUrl>

// Gives the QML engine network access managers that keep what they fetch
// (the pictures a remote catalog's screens show) in a size-bounded disk
// cache, so a screen opened again, or in the next run, shows its pictures
// without fetching them again while the server says they are fresh.
//
// A catalog's server names its pictures' addresses, and may name any host:
// pictures come over HTTPS only (plain HTTP only from the catalog's own
// server when it is on this machine's loopback interface), carry no
// credentials, follow a redirect only to HTTPS and only a few times, and
// are abandoned, with nothing cached, once larger than maximumPictureBytes.
class PictureCache : public QQmlNetworkAccessManagerFactory {
public:
    static constexpr qint64 maximumBytes = 50 * 1024 * 1024;
    static constexpr qint64 maximumPictureBytes = 10 * 1024 * 1024;
    static constexpr int maximumRedirects = 2;

    // The cache folder in the user's cache location.
    static QString defaultFolder();

    // origin: the catalog's server, when it has one (see mayFetch).
    explicit PictureCache(QString folder = defaultFolder(), QUrl origin = {});

    // Whether a picture at address may be asked for at all, origin being
    // the catalog's server.
    static bool mayFetch(const QUrl &address, const QUrl &origin);

    // Called by the engine, possibly from its picture loading thread: every
    // manager gets its own cache object over the one folder.
    QNetworkAccessManager *create(QObject *parent) override;

private:
    const QString m_folder;
    const QUrl m_origin;
};
