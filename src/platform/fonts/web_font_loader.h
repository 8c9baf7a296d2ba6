#pragma once

#include "platform/fonts/font_manifest.h"

#include <QHash>
#include <QNetworkAccessManager>
#include <QObject>
#include <QSslConfiguration>
#include <QtQml/qqmlregistration.h>

#include <optional>

// Where the files of a typeface family come from, in order of preference.
struct WebFontSources {
    QString assetFolder; // files shipped with the app; may be empty
    QString cacheFolder; // verified downloads kept from earlier runs; may be empty
    QUrl downloadBase;   // HTTPS address the relative paths of files resolve against
    QList<FontFile> files;
};

// Makes the variants of one typeface family available to the app's text.
// A variant comes from the app's assets if it ships there, else from a copy
// cached earlier, else from an HTTPS download that is used and cached only
// when its length and SHA-256 digest match the published file. All reading,
// hashing and writing runs on worker threads; until a variant is loaded (or
// when it cannot be) text falls back to the host's default typeface.
class WebFontLoader : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The font loader is registered with PlatformServices.")

    Q_PROPERTY(QString family READ family CONSTANT)
    Q_PROPERTY(int loadedCount READ loadedCount NOTIFY loadedCountChanged)

public:
    WebFontLoader(const QString &family, WebFontSources sources, QObject *parent = nullptr);

    QString family() const { return m_family; }
    int loadedCount() const;

    // TLS settings for downloads, such as extra trusted certificates.
    void setSslConfiguration(const QSslConfiguration &configuration);

    // Starts loading every variant that is neither loaded nor loading; a
    // variant whose earlier attempt failed is tried again.
    Q_INVOKABLE void loadFamily();

    // Starts loading the variant nearest to weight and slant.
    Q_INVOKABLE void loadVariant(int weight, bool italic);

    bool isLoaded(FontVariant variant) const;

signals:
    // origin is "asset", "cache" or "download".
    void variantLoaded(int weight, bool italic, const QString &origin);
    void variantFailed(int weight, bool italic, const QString &reason);
    void loadedCountChanged();

private:
    enum class State { Idle, Loading, Loaded, Failed };

    void load(const FontFile &file);
    void download(const FontFile &file);
    void install(const FontFile &file, const QByteArray &bytes, const QString &origin);
    void fail(const FontFile &file, const QString &reason);
    QString describe(const FontFile &file) const;

    QString m_family;
    WebFontSources m_sources;
    QNetworkAccessManager m_network;
    // Only when set: asking for the default configuration loads the TLS
    // back end, which an app with its fonts on board never needs.
    std::optional<QSslConfiguration> m_ssl;
    QHash<QString, State> m_states; // by relative path
};
