#pragma once

#include <QQmlNetworkAccessManagerFactory>
#include <QString>

// Gives the QML engine network access managers that keep what they fetch
// (the pictures a remote catalog's screens show) in a size-bounded disk
// cache, so a screen opened again, or in the next run, shows its pictures
// without fetching them again while the server says they are fresh.
class PictureCache : public QQmlNetworkAccessManagerFactory {
public:
    static constexpr qint64 maximumBytes = 50 * 1024 * 1024;

    // The cache folder in the user's cache location.
    static QString defaultFolder();

    explicit PictureCache(QString folder = defaultFolder());

    // Called by the engine, possibly from its picture loading thread: every
    // manager gets its own cache object over the one folder.
    QNetworkAccessManager *create(QObject *parent) override;

private:
    const QString m_folder;
};
