pragma Singleton
pragma ComponentBehavior: Bound
import QtQuick
import Quorvell

// Where screens post short outcomes ("Playlist created", why a removal
// failed). The window's Notice shows them, so a message outlives the
// screen that posted it.
QtObject {
    id: board

    signal posted(string message)

    function post(message: string): void {
        console.info("Notice:", message);
        posted(message);
    }

    // Follows the removal of what (one name for one item, e.g. the
    // playlist's title, or "12 videos"): for several, how far it has got
    // while it goes and how it ended; for one, only why it failed.
    function followRemoval(reply: CatalogReply, what: string, several: bool): void {
        if (!reply)
            return;
        if (several) {
            reply.progressChanged.connect(board, function () {
                if (reply.outcome === CatalogReply.Pending && reply.removed < reply.total)
                    board.post("Removing\u2026 " + reply.removed + " of " + reply.total);
            });
        }
        reply.finished.connect(board, function () {
            if (reply.outcome !== CatalogReply.Done)
                board.post("Could not remove " + what + ": " + reply.reason);
            else if (several)
                board.post(what.charAt(0).toUpperCase() + what.slice(1) + " removed");
        });
    }
}
