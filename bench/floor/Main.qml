import QtQuick
import QtQuick.Controls.Material

// The least a Qt Quick Controls Material window costs: one line of text.
// Sized as the app opens on a first start: 1280 x 800, or less to fit the
// screen's available area, so both draw the same number of pixels.
ApplicationWindow {
    width: Math.min(1280, Screen.desktopAvailableWidth)
    height: Math.min(800, Screen.desktopAvailableHeight)
    visible: true
    Material.theme: Material.Light

    Label {
        anchors.centerIn: parent
        text: "Floor"
    }
}
