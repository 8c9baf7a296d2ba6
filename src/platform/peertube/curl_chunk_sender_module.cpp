/*
 * Exports the sender's factory with C linkage, so its unmangled name matches
 * makeChunkSenderSymbol.
 */
#include "platform/peertube/chunk_sender.h"
#include "platform/peertube/curl_chunk_sender.h"

extern "C" Q_DECL_EXPORT ChunkSender *quorvellMakeChunkSender()
{
    return new CurlChunkSender;
}
