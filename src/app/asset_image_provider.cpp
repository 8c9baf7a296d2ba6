#include "app/asset_image_provider.h"

#include <QFileInfo>
#include <QImageReader>

AssetImageProvider::AssetImageProvider(const QStringList &ahead) : QQuickImageProvider(QQuickImageProvider::Image)
{
    for (const QString &id : ahead)
        m_ahead.insert(id, std::async(std::launch::async, [id] { return read(id, nullptr, {}); }).share());
}

// Reads still under way are waited for: they use nothing of this object.
AssetImageProvider::~AssetImageProvider() = default;

QImage AssetImageProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    std::shared_future<QImage> ahead;
    {
        const QMutexLocker lock(&m_aheadLock);
        ahead = m_ahead.take(id);
    }
    // Read whole ahead: it serves a request for the picture's own size.
    if (ahead.valid() && requestedSize.width() <= 0 && requestedSize.height() <= 0) {
        const QImage image = ahead.get();
        if (size)
            *size = image.size();
        return image;
    }
    return read(id, size, requestedSize);
}

QImage AssetImageProvider::read(const QString &id, QSize *size, const QSize &requestedSize)
{
    // A bare file name: nothing outside the assets folder is reachable.
    if (id.isEmpty() || id.contains(u'/') || id.contains(u'\\') || id.startsWith(u'.')) {
        qWarning("Malformed asset address \"%s\".", qUtf8Printable(id));
        return {};
    }
    const QString file = QStringLiteral(":/qt/qml/Quorvell/assets/") + id;
    QImageReader reader(file, QFileInfo(id).suffix().toLatin1());
    // Asking every plugin whether it can read the file is what loads them.
    reader.setAutoDetectImageFormat(false);
    const QSize own = reader.size();
    if (size)
        *size = own;
    if (own.isValid() && (requestedSize.width() > 0 || requestedSize.height() > 0)) {
        // A side left at 0 follows the other's scale.
        const QSize bound(requestedSize.width() > 0 ? requestedSize.width()
                                                    : own.width() * requestedSize.height() / own.height(),
                          requestedSize.height() > 0 ? requestedSize.height()
                                                     : own.height() * requestedSize.width() / own.width());
        reader.setScaledSize(own.scaled(bound, Qt::KeepAspectRatio));
    }
    const QImage image = reader.read();
    if (image.isNull())
        qWarning("No asset \"%s\": %s.", qUtf8Printable(id), qUtf8Printable(reader.errorString()));
    return image;
}
