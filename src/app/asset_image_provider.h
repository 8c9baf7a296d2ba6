#pragma once

#include <QQuickImageProvider>

// The pictures that ship inside the app: "image://asset/NAME" is
// assets/NAME. They are read here with the format their name gives: a
// picture Qt Quick reads from a file itself makes it load every image
// format plugin there is first, some ten libraries, and the splash's logo
// would then wait for them.
class AssetImageProvider : public QQuickImageProvider {
public:
    AssetImageProvider();

    // Fitted into requestedSize when one is given, keeping its proportions;
    // size is set to the picture's own size.
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;
};
