// A downloaded typeface body: only an exact copy of a published file (same
// length, same digest) is accepted. The input is checked against a real
// manifest entry and against an entry made from the input itself.

#include "fuzz_support.h"
#include "platform/fonts/font_manifest.h"

#include <QCryptographicHash>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray body = fuzz::bytesOf(data, size);
    const QList<FontFile> &published = poppinsFontFiles();
    const FontFile &file = published.at(body.isEmpty() ? 0 : quint8(body.front()) % published.size());
    fuzz::require(!mismatchOf(body, file).isEmpty() || body.size() == file.size,
                  "a body of another length is "
                  "refused");

    FontFile own = file;
    own.size = body.size();
    own.sha256Hex = QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex();
    fuzz::require(mismatchOf(body, own).isEmpty(), "an exact copy is accepted");
    if (!body.isEmpty()) {
        QByteArray changed = body;
        changed[changed.size() - 1] = char(changed.back() ^ 0x01);
        fuzz::require(!mismatchOf(changed, own).isEmpty(), "one changed bit is refused");
    }
    return 0;
}
