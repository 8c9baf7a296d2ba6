// Colour texts: any text must give a colour or an empty answer, never a
// crash; a plain "#rrggbb" must give the colour QColor reads from it.

#include "config/color_constants.h"
#include "fuzz_support.h"

#include <QRegularExpression>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text = QString::fromUtf8(fuzz::bytesOf(data, size));
    const std::optional<QRgb> colour = hexToColor(text);

    static const QRegularExpression plainRgb(QStringLiteral("\\A#[0-9A-Fa-f]{6}\\z"));
    if (plainRgb.match(text).hasMatch()) {
        fuzz::require(colour.has_value(), "a #rrggbb text gives a colour");
        fuzz::require(*colour == QColor(text).rgba(), "a #rrggbb text gives the colour QColor reads");
    }
    return 0;
}
