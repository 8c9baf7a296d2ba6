pragma Singleton
pragma ComponentBehavior: Bound
import QtQuick

// The fixed content the screens show until they have real data.
QtObject {
    readonly property string playlistTitle: "Playlist 1"
    readonly property string playlistSubtitle: "Lay Down Your Demo Scratch Vocal. ...Embellish. ...Lay Down Your Vocals. ...Put A Mix On It. ..."
    readonly property url playlistThumbnail: "https://picsum.photos/id/1025/120/120"
    readonly property list<url> videoThumbnails: [
        "https://picsum.photos/id/1015/400/480",
        "https://picsum.photos/id/1016/400/480",
        "https://picsum.photos/id/1018/400/480",
        "https://picsum.photos/id/1019/400/480",
        "https://picsum.photos/id/1020/400/480"
    ]
}
