#include "config/color_constants.h"

#include <QJSEngine>

#include <cstdint>
#include <limits>

namespace {

int hexDigitValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// A hexadecimal integer with an optional sign, within the signed 64-bit range.
std::optional<std::int64_t> parseSignedHex(QStringView text)
{
    text = text.trimmed();
    bool negative = false;
    if (!text.isEmpty() && (text.front() == u'+' || text.front() == u'-')) {
        negative = text.front() == u'-';
        text = text.mid(1);
    }
    if (text.isEmpty())
        return std::nullopt;

    // The magnitude may reach 2^63 only for a negative value.
    const std::uint64_t limit = negative ? std::uint64_t(std::numeric_limits<std::int64_t>::max()) + 1
                                         : std::uint64_t(std::numeric_limits<std::int64_t>::max());
    std::uint64_t magnitude = 0;
    for (const QChar c : text) {
        const int digit = hexDigitValue(c);
        if (digit < 0 || magnitude > (limit - std::uint64_t(digit)) / 16)
            return std::nullopt;
        magnitude = magnitude * 16 + std::uint64_t(digit);
    }
    // Two's complement negation in unsigned arithmetic, so -2^63 stays defined.
    return std::int64_t(negative ? (~magnitude + 1) : magnitude);
}

QColor fromPalette(QStringView code)
{
    // The palette's own texts are known good; a failure here is a programming error.
    const auto argb = hexToColor(code);
    Q_ASSERT(argb.has_value());
    return QColor::fromRgba(argb.value_or(0));
}

} // namespace

std::optional<QRgb> hexToColor(QStringView code)
{
    if (code.isEmpty())
        return std::nullopt;
    const auto value = parseSignedHex(code.mid(1));
    if (!value)
        return std::nullopt;
    const std::uint64_t opaque = code.size() == 7 ? 0xFF000000u : 0u;
    return QRgb((std::uint64_t(*value) + opaque) & 0xFFFFFFFFu);
}

QColor ColorConstants::primaryColor()
{
    static const QColor color = fromPalette(u"#08632d");
    return color;
}

QColor ColorConstants::active()
{
    static const QColor color = fromPalette(u"#08632d");
    return color;
}

QColor ColorConstants::red()
{
    static const QColor color = fromPalette(u"#ad1f2d");
    return color;
}

QColor ColorConstants::black()
{
    return QColor::fromRgba(0xFF000000);
}

QColor ColorConstants::white()
{
    return QColor::fromRgba(0xFFFFFFFF);
}

ColorConstants *ColorConstants::create(QQmlEngine *, QJSEngine *)
{
    // One process-wide instance, owned by C++ and shared by every engine.
    static ColorConstants instance;
    QJSEngine::setObjectOwnership(&instance, QJSEngine::CppOwnership);
    return &instance;
}
