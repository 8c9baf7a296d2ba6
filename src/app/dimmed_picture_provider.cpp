#include "app/dimmed_picture_provider.h"

#include "config/color_constants.h"

#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <utility>

DimmedPictureProvider::DimmedPictureProvider() : QQuickImageProvider(QQuickImageProvider::Image) { }

namespace {

// "corners/R/" before the address: R, and the address after it.
std::pair<int, QString> cornersAndAddress(const QString &id)
{
    static const QString prefix = QStringLiteral("corners/");
    if (!id.startsWith(prefix))
        return {0, id};
    const qsizetype slash = id.indexOf(u'/', prefix.size());
    bool number = false;
    const int radius = slash < 0 ? 0 : id.mid(prefix.size(), slash - prefix.size()).toInt(&number);
    if (!number || radius < 0)
        return {0, id};
    return {radius, id.mid(slash + 1)};
}

} // namespace

QImage DimmedPictureProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    const auto [radius, picked] = cornersAndAddress(id);
    const bool card = radius > 0 && requestedSize.width() > 0 && requestedSize.height() > 0;
    const QUrl address(picked);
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
    // A card is its box: the covering picture with its overflow cut evenly
    // from both sides.
    QImage dimmed(card ? requestedSize : read, QImage::Format_RGB32);
    const QRect drawn(QPoint((dimmed.width() - read.width()) / 2, (dimmed.height() - read.height()) / 2), read);
    dimmed.fill(Qt::black);
    QPainter painter(&dimmed);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setOpacity(shown);
    painter.drawImage(drawn, picture);
    if (card) {
        QPainterPath outside;
        outside.addRect(dimmed.rect());
        QPainterPath rounded;
        rounded.addRoundedRect(dimmed.rect(), radius, radius);
        painter.setOpacity(1);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(outside.subtracted(rounded), ColorConstants::white());
    }
    return dimmed;
}
