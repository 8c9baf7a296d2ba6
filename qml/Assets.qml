pragma Singleton
pragma ComponentBehavior: Bound
import QtQuick

// Addresses of the pictures and animations that ship inside the app.
QtObject {
    // Pictures through the app's own reader (see AssetImageProvider).
    readonly property url appLogo: "image://asset/app_logo.png"
    readonly property url mainLogo: "image://asset/main_logo.png"
    // White outside the rounded corners (radius 8) of an 18 px box, to
    // stretch over a bigger one as a BorderImage.
    readonly property url cardCorners: "image://asset/card_corners.png"
    readonly property url noVideoAnimation: Qt.resolvedUrl("../assets/novideo.json")
}
