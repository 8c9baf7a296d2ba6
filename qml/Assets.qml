pragma Singleton
pragma ComponentBehavior: Bound
import QtQuick

// Addresses of the pictures and animations that ship inside the app.
QtObject {
    // Pictures through the app's own reader (see AssetImageProvider).
    readonly property url appLogo: "image://asset/app_logo.png"
    readonly property url mainLogo: "image://asset/main_logo.png"
    // White outside a rounded corner of radius 8: the top left one, to
    // mirror for the others.
    readonly property url cardCorner: "image://asset/card_corner.png"
    readonly property int cardCornerRadius: 8
    readonly property url noVideoAnimation: Qt.resolvedUrl("../assets/novideo.json")
}
