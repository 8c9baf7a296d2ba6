#include "platform/peertube/chunk_sender.h"
#include "platform/peertube/curl_chunk_sender.h"

// Linked into the tools and tests, which run where the app's modules are
// not: their uploads use the sender built into them.
namespace {

ChunkSender *makeLinkedSender()
{
    return new CurlChunkSender;
}

[[maybe_unused]] const bool linked = (ChunkSenders::useLinked(&makeLinkedSender), true);

} // namespace
