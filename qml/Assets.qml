pragma Singleton
pragma ComponentBehavior: Bound
import QtQuick

// Addresses of the pictures and animations that ship inside the app.
QtObject {
    readonly property url appLogo: Qt.resolvedUrl("../assets/app_logo.png")
    readonly property url mainLogo: Qt.resolvedUrl("../assets/main_logo.png")
    readonly property url noVideoAnimation: Qt.resolvedUrl("../assets/novideo.json")
}
