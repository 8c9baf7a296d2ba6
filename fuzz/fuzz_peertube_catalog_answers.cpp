// What a PeerTube instance answers the catalog (fuzz::httpAnswerOf), its
// header read as Range and as Location and its body read as every list,
// account, problem and upload answer alike.

#include "fuzz_support.h"
#include "platform/peertube/peertube_catalog_answers.h"

#include <QRegularExpression>

namespace {

void requireShowable(const QString &address)
{
    // The prefixes are matched case-sensitively, so a row must carry a lower-case scheme; a file:
    // or data: address, or a bare path, stops the run.
    fuzz::require(address.isEmpty() || address.startsWith(u"https://"_qs) || address.startsWith(u"http://"_qs),
                  "a thumbnail address is empty or on the web");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const auto [status, header, body] = fuzz::httpAnswerOf(fuzz::bytesOf(data, size));
    const QUrl instance(u"https://tube.example"_qs);

    // A body that is not read as a list skips only the row checks; the readers further down still
    // get it.
    if (const auto page = readListPage(body)) {
        fuzz::require(page->total >= 0, "a list's total is not negative");
        for (const QJsonObject &item : page->items) {
            const QVariantList playlist = playlistRowOf(item, instance);
            fuzz::require(playlist.size() == 6, "a playlist row has every role");
            fuzz::require(playlist.at(3).toLongLong() >= 0, "a playlist's video count is not negative");
            // Both sides are booleans that must agree: a count of 0 needs an empty subtitle, a
            // count of 3 needs some text.
            fuzz::require(playlist.at(5).toString().isEmpty() == (playlist.at(3).toLongLong() == 0),
                          "a playlist's subtitle is empty exactly when it has no video");
            requireShowable(playlist.at(2).toString());
            // The 7 is an arbitrary playlist id, passed in to be found again in column 1.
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

    // Bytes bound the decoded text, as UTF-8 spends at least one byte per UTF-16 unit: "é" is two
    // bytes but one unit.
    fuzz::require(readPlaylistTitle(body).size() <= body.size(), "a playlist's title comes from the answer");

    const QString problem = problemOf(status, body);
    // The status ends the text either bare or inside closing brackets: for 404, "HTTP status 404"
    // or "HTTP status 404)".
    fuzz::require(problem.endsWith(u"HTTP status %1"_qs.arg(status))
                          || problem.endsWith(u"HTTP status %1)"_qs.arg(status)),
                  "a problem names the status");
    fuzz::require(problem.size() <= 330, "a problem is short");

    // Static, so the pattern is built once and not for each input. Zero characters match too, so
    // an empty id passes.
    static const QRegularExpression plainId(u"^[A-Za-z0-9_.-]{0,200}$"_qs);
    fuzz::require(plainId.match(readUploadId(header)).hasMatch(), "an upload id is plain");
    // This tests for presence, not value, so an offset of 0 is checked as well.
    if (const auto offset = readUploadOffset(header))
        fuzz::require(*offset >= 0, "an offset is not negative");
    fuzz::require(readMaxChunkSize(body) >= 0, "a chunk cap is not negative");
    return 0;
}
