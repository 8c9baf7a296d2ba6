#pragma once

#include <QQuickImageProvider>

// A picture on this machine as a grid card shows it: "image://dimmed/URL",
// URL a file: address, is that picture drawn at 88 % over black (what a
// 12 % black overlay makes of it), read at a size that covers
// requestedSize, keeping its proportions. It comes opaque, so a scrolling
// grid draws it as it is, where a picture drawn at 88 % would be blended
// over the card's box at every frame.
//
// "image://dimmed/corners/R/URL" is the card whole: the same picture cut to
// requestedSize about its middle (as Image.PreserveAspectCrop shows it),
// outside its corners rounded with radius R pixels the page's white
// (ColorConstants::white()). A
// scrolling grid then draws one node a card where it drew the picture and
// four corners over it.
//
// Safe to call from the engine's picture loading thread.
class DimmedPictureProvider : public QQuickImageProvider {
public:
    // How much of the picture shows over the black.
    static constexpr qreal shown = 0.88;

    DimmedPictureProvider();

    // size is set to the picture's own size. A null image, with a warning,
    // for an address that is not a local file or a picture that cannot be read.
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;
};
