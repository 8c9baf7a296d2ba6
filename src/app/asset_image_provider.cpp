#include "app/asset_image_provider.h"

#include <QFileInfo>
#include <QImageReader>

AssetImageProvider::AssetImageProvider() : QQuickImageProvider(QQuickImageProvider::Image) { }

QImage AssetImageProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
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
