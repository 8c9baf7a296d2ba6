#pragma once

#include <QHash>
#include <QImage>
#include <QMutex>
#include <QQuickImageProvider>
#include <QStringList>

#include <future>

// The pictures that ship inside the app: "image://asset/NAME" is
// assets/NAME. They are read here with the format their name gives: a
// picture Qt Quick reads from a file itself makes it load every image
// format plugin there is first, some ten libraries, and the splash's logo
// would then wait for them.
class AssetImageProvider : public QQuickImageProvider {
public:
    // The pictures named in ahead are read at once, whole, on a thread of
    // their own, while the QML that shows them loads: the first picture
    // read also has Qt look through its image format plugins, and the
    // first frame would wait for both.
    explicit AssetImageProvider(const QStringList &ahead = {});
    ~AssetImageProvider() override;

    // Fitted into requestedSize when one is given, keeping its proportions;
    // size is set to the picture's own size.
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;

private:
    static QImage read(const QString &id, QSize *size, const QSize &requestedSize);

    QMutex m_aheadLock; // requests may come from the engine's threads
    QHash<QString, std::shared_future<QImage>> m_ahead;
};
