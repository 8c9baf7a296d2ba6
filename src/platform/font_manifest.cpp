/*
 * Picks the closest available font variant in one pass, with slant ranking above weight.
 */
#include "platform/font_manifest.h"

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
        // Reached on equal distance: wanting 400 with 300 and 500 on offer gives 300, wanting 600
        // with 500 and 700 gives 700.
        return weight <= 400 ? a.weight < b.weight : a.weight > b.weight;
    };
    FontVariant best{weight, italic};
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
