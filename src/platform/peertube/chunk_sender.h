#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <memory>

class QNetworkReply;
class QNetworkRequest;

// Sends the chunks of one upload: each a PUT of a window of a file,
// [start, start + length), answered as a QNetworkReply like the rest of the
// app's requests. The app's sender is on libcurl (CurlChunkSender), in a
// module of its own that is loaded at the first upload, so that libcurl and
// its libraries stay out of the start; the tools and the tests link it in.
class ChunkSender {
public:
    virtual ~ChunkSender() = default;

    // The reply is the sender's child, and ends exactly once; it tells
    // uploadProgress as the body goes out. Deleting it, or the sender,
    // stops its transfer.
    virtual QNetworkReply *put(const QNetworkRequest &request, const QString &file, qint64 start, qint64 length,
                               int deadlineMs) = 0;
};

// The one function the transfer module exports: a new sender, which the
// caller owns.
using MakeChunkSender = ChunkSender *(*)();
inline constexpr char makeChunkSenderSymbol[] = "quorvellMakeChunkSender";

namespace ChunkSenders {

// A program that links the sender in says so here, before its first upload.
void useLinked(MakeChunkSender make);

// A new sender: the linked one, or else one from the transfer module in
// folders; null, with problem set for people, when there is neither.
std::unique_ptr<ChunkSender> make(const QStringList &folders, QString *problem);
// The same, looking where the app's modules are.
std::unique_ptr<ChunkSender> make(QString *problem);

} // namespace ChunkSenders
