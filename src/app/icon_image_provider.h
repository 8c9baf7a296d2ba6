#pragma once

#include <QQuickImageProvider>

// Material icons in any colour: "image://icon/STYLE/NAME/COLOR", where
// STYLE is "filled" or "outlined", NAME an icon shipped with the app and
// COLOR a colour in QColor's #-less hex form (RRGGBB or AARRGGBB).
class IconImageProvider : public QQuickImageProvider {
public:
    static constexpr int defaultSize = 24;

    IconImageProvider();

    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;
};
