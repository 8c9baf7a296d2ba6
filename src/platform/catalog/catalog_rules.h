#pragma once

#include <QImage>
#include <QString>

// What the catalog accepts from people, whatever backend keeps it.
namespace CatalogRules {

constexpr int maxTitleLength = 120;             // characters (code points), after trimming
constexpr qint64 maxPicturePixels = 40'000'000; // refused before decoding
constexpr int thumbnailSide = 640;              // stored thumbnails fit a square of this side

// The title as stored: trimmed. Empty, with problem set, when it is refused.
QString title(const QString &typed, QString *problem);

// Reads a picture the user picked for a thumbnail: PNG, JPEG or WebP by its
// content, at most maxPicturePixels as its header declares (checked before
// anything is decoded), scaled down to fit thumbnailSide. A null image,
// with problem set, when it is refused.
QImage thumbnailPicture(const QString &file, QString *problem);

// Whether file is a regular file that can be read, without reading from it
// (a FIFO, device, folder or dangling link is refused); problem says why not.
bool isReadableRegularFile(const QString &file, QString *problem);

// Whether file may be queued as a video to send, before anything looks
// inside it: a readable regular file that is not empty.
bool isSendableVideoFile(const QString &file, QString *problem);

} // namespace CatalogRules
