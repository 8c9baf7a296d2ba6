pragma ComponentBehavior: Bound
import QtQuick
import Quorvell

// A playlist's or a video's picture, scaled to cover its box. Where there
// is none, or it cannot be read, the app draws a neutral stand-in instead:
// a grey tile with a faint icon, never a picture from the network.
Item {
    id: picture

    // An address an Image can show, or empty.
    required property url source
    // The icon on the stand-in (none when empty), and its size.
    property string placeholderIcon: "playlist_play"
    property real placeholderIconSize: Math.min(width, height) / 2
    property color placeholderColor: "#eceff1"
    readonly property bool showsPicture: image.status === Image.Ready
    readonly property bool cannotShow: image.status === Image.Error

    // Screen readers call it after what it shows: a screen sets
    // Accessible.name to the playlist's or video's title.
    Accessible.role: Accessible.Graphic

    Rectangle {
        objectName: "standIn"
        anchors.fill: parent
        visible: !picture.showsPicture
        color: picture.placeholderColor

        AppIcon {
            anchors.centerIn: parent
            visible: picture.placeholderIcon !== ""
            name: picture.placeholderIcon || "image"
            size: picture.placeholderIconSize
            color: "#90a4ae"
        }
    }

    Image {
        id: image
        objectName: "picture"
        anchors.fill: parent
        source: picture.source
        sourceSize.width: Math.ceil(picture.width * Screen.devicePixelRatio)
        sourceSize.height: Math.ceil(picture.height * Screen.devicePixelRatio)
        // Cropping draws the middle of the picture within the item's
        // bounds, so it needs no clip (which would cost a draw call a row).
        fillMode: Image.PreserveAspectCrop
        asynchronous: true
        onStatusChanged: if (status === Image.Error)
            console.warn("Cannot show the picture", source);
    }
}
