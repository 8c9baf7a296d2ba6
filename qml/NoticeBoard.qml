pragma Singleton
pragma ComponentBehavior: Bound
import QtQuick

// Where screens post short outcomes ("Playlist created", why a removal
// failed). The window's Notice shows them, so a message outlives the
// screen that posted it.
QtObject {
    signal posted(string message)

    function post(message: string): void {
        console.info("Notice:", message);
        posted(message);
    }
}
