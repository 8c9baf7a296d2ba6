// What a PeerTube instance answers the catalog: the first two input bytes
// pick the HTTP status, the next up to the first newline is a header (read
// as Range and as Location), the rest is the body, read as every list,
// account, problem and upload answer alike.

#include "fuzz_support.h"
#include "platform/peertube/peertube_catalog_answers.h"

#include <QRegularExpression>

namespace {

void requireShowable(const QString &address)
{
    fuzz::require(address.isEmpty() || address.startsWith(u"https://"_qs) || address.startsWith(u"http://"_qs),
                  "a thumbnail address is empty or on the web");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray input = fuzz::bytesOf(data, size);
    const int status = input.size() >= 2 ? quint8(input.at(0)) * 256 + quint8(input.at(1)) : 200;
    const QByteArray rest = input.size() >= 2 ? input.mid(2) : input;
    const qsizetype newline = rest.indexOf('\n');
    const QByteArray header = newline < 0 ? QByteArray() : rest.left(newline);
    const QByteArray body = newline < 0 ? rest : rest.mid(newline + 1);
    const QUrl instance(u"https://tube.example"_qs);

    if (const auto page = readListPage(body)) {
        fuzz::require(page->total >= 0, "a list's total is not negative");
        for (const QJsonObject &item : page->items) {
            const QVariantList playlist = playlistRowOf(item, instance);
            fuzz::require(playlist.size() == 6, "a playlist row has every role");
            requireShowable(playlist.at(2).toString());
            const QVariantList element = elementRowOf(item, 7, instance);
            fuzz::require(element.size() == 8 && element.at(1).toLongLong() == 7, "an element row has its playlist");
            requireShowable(element.at(3).toString());
            if (element.at(7).toBool())
                fuzz::require(element.at(3).toString().isEmpty(), "an unavailable element shows no thumbnail");
        }
    }
    if (const auto account = readAccount(body)) {
        fuzz::require(!account->name.isEmpty(), "an account has a name");
        for (const PeerTubeChannel &channel : account->channels)
            fuzz::require(channel.id > 0, "a channel has an id");
    }

    const QString problem = problemOf(status, body);
    fuzz::require(problem.endsWith(u"HTTP status %1"_qs.arg(status))
                          || problem.endsWith(u"HTTP status %1)"_qs.arg(status)),
                  "a problem names the status");
    fuzz::require(problem.size() <= 330, "a problem is short");

    static const QRegularExpression plainId(u"^[A-Za-z0-9_.-]{0,200}$"_qs);
    fuzz::require(plainId.match(readUploadId(header)).hasMatch(), "an upload id is plain");
    if (const auto offset = readUploadOffset(header))
        fuzz::require(*offset >= 0, "an offset is not negative");
    fuzz::require(readMaxChunkSize(body) >= 0, "a chunk cap is not negative");
    return 0;
}
