/*
 * Chooses where an upload's sender comes from: a linked maker wins, otherwise the transfer
 * module's exported function is looked up by its symbol.
 */
#include "platform/peertube/chunk_sender.h"

#include "platform/services/app_modules.h"

#include <atomic>

namespace {

// Constant-initialised, so a maker set by another file's static initialiser is not overwritten.
std::atomic<MakeChunkSender> linkedMaker {nullptr};

} // namespace

namespace ChunkSenders {

void useLinked(MakeChunkSender make)
{
    linkedMaker = make;
}

std::unique_ptr<ChunkSender> make(const QStringList &folders, QString *problem)
{
    MakeChunkSender maker = linkedMaker;
    if (!maker)
        maker = reinterpret_cast<MakeChunkSender>(
                AppModules::resolve(QStringLiteral("quorvell-transfer"), makeChunkSenderSymbol, folders, nullptr));
    // Only this path writes to problem, which must not be null here.
    if (!maker) {
        *problem = QStringLiteral("Uploads cannot be sent from here: the transfer module did not load.");
        return nullptr;
    }
    return std::unique_ptr<ChunkSender>(maker());
}

std::unique_ptr<ChunkSender> make(QString *problem)
{
    return make(AppModules::defaultFolders(), problem);
}

} // namespace ChunkSenders
