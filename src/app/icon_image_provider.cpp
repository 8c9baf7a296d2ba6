/*
 * Draws a bundled SVG icon in a given size and colour. The address is split into style, name and
 * colour, the SVG is rendered onto a transparent image, and the colour then replaces what was
 * drawn. A malformed address or an icon that cannot be loaded gives a warning and a null image.
 */
#include "app/icon_image_provider.h"

#include <QPainter>
#include <QSvgRenderer>

IconImageProvider::IconImageProvider() : QQuickImageProvider(QQuickImageProvider::Image) { }

QImage IconImageProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    const QStringList parts = id.split(u'/');
    // Each side falls back on its own: a request of 48 by 0 draws 48 by 24.
    const QSize target(requestedSize.width() > 0 ? requestedSize.width() : defaultSize,
                       requestedSize.height() > 0 ? requestedSize.height() : defaultSize);
    if (size)
        *size = target;
    // A dot in the style or name is refused, so ".." cannot step into another resource folder.
    if (parts.size() != 3 || parts.at(0).contains(u'.') || parts.at(1).contains(u'.')) {
        qWarning("Malformed icon address \"%s\".", qUtf8Printable(id));
        return {};
    }
    QSvgRenderer renderer(QStringLiteral(":/qt/qml/Quorvell/assets/icons/%1/%2.svg").arg(parts.at(0), parts.at(1)));
    if (!renderer.isValid()) {
        qWarning("No icon \"%s\" in style \"%s\".", qUtf8Printable(parts.at(1)), qUtf8Printable(parts.at(0)));
        return {};
    }
    const QColor color(u'#' + parts.at(2));

    // Draw the glyph's shape, then paint the colour through it.
    QImage image(target, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    // SourceIn scales the colour by the alpha already drawn, so smooth edges stay smooth and empty
    // pixels stay transparent.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), color);
    return image;
}
