#include "app/dimmed_picture_provider.h"

#include <QImageReader>
#include <QPainter>
#include <QUrl>

#include <algorithm>
#include <cmath>

DimmedPictureProvider::DimmedPictureProvider() : QQuickImageProvider(QQuickImageProvider::Image) { }

QImage DimmedPictureProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    const QUrl address(id);
    if (!address.isLocalFile()) {
        qWarning("Not a picture on this machine: \"%s\".", qUtf8Printable(id));
        return {};
    }
    QImageReader reader(address.toLocalFile());
    reader.setAutoTransform(true);
    // Read whole and scaled as it is drawn: the catalogs' pictures are
    // small, and a reader asked for another size turns some (a PNG with a
    // palette) black.
    const QImage picture = reader.read();
    if (size)
        *size = picture.size();
    if (picture.isNull()) {
        qWarning("Cannot read the picture %s: %s.", qUtf8Printable(address.toLocalFile()),
                 qUtf8Printable(reader.errorString()));
        return {};
    }
    QSize read = picture.size();
    if (requestedSize.width() > 0 && requestedSize.height() > 0) {
        // Cropped by the item that shows it, as Image.PreserveAspectCrop
        // does; up too, as a picture scaled where it is drawn would be
        // scaled at every frame.
        const qreal scale =
                std::max(qreal(requestedSize.width()) / read.width(), qreal(requestedSize.height()) / read.height());
        read = QSize(int(std::ceil(read.width() * scale)), int(std::ceil(read.height() * scale)));
    }
    QImage dimmed(read, QImage::Format_RGB32);
    dimmed.fill(Qt::black);
    QPainter painter(&dimmed);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setOpacity(shown);
    painter.drawImage(dimmed.rect(), picture);
    return dimmed;
}
