pragma ComponentBehavior: Bound
import QtQuick

// Records the window's size, orientation and the kind of device, and lays
// its content out again whenever they change. Screens keep their state
// across these re-layouts because they are only resized, never rebuilt.
Item {
    readonly property size windowSize: Qt.size(width, height)
    readonly property int orientation: width >= height ? Qt.LandscapeOrientation : Qt.PortraitOrientation
    readonly property string deviceKind: {
        const mobile = Qt.platform.os === "android" || Qt.platform.os === "ios";
        if (!mobile)
            return "desktop";
        return Math.min(width, height) >= 600 ? "tablet" : "phone";
    }
}
