/*
 * Chooses which published font file suits a requested style, and checks that bytes match a file's
 * published length and digest.
 */
#include "platform/fonts/font_manifest.h"

#include <QCryptographicHash>

#include <cstdlib>

FontVariant nearestFontVariant(const QList<FontVariant> &variants, int weight, bool italic)
{
    const bool haveSlant = std::any_of(variants.cbegin(), variants.cend(),
                                       [italic](const FontVariant &v) { return v.italic == italic; });
    const auto better = [&](const FontVariant &a, const FontVariant &b) {
        const int da = std::abs(a.weight - weight);
        const int db = std::abs(b.weight - weight);
        if (da != db)
            return da < db;
        // Both weights are equally far: 400 between 300 and 500 takes 300, 600 between 500 and 700
        // takes 700.
        return weight <= 400 ? a.weight < b.weight : a.weight > b.weight;
    };
    // An empty list returns the request itself, which then matches no file.
    FontVariant best {weight, italic};
    bool found = false;
    for (const FontVariant &v : variants) {
        if (haveSlant && v.italic != italic)
            continue;
        if (!found || better(v, best)) {
            best = v;
            found = true;
        }
    }
    return best;
}

QString mismatchOf(const QByteArray &bytes, const FontFile &file)
{
    if (bytes.size() != file.size)
        return QStringLiteral("length %1 bytes, expected %2").arg(bytes.size()).arg(file.size);
    // toHex() yields lower-case digits, so the published digest must be lower case too.
    if (QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex() != file.sha256Hex)
        return QStringLiteral("SHA-256 digest does not match");
    return {};
}
