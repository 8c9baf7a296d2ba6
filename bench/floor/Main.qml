import QtQuick
import QtQuick.Controls.Material

// The least a Qt Quick Controls Material window costs: one line of text.
ApplicationWindow {
    width: 1280
    height: 800
    visible: true
    Material.theme: Material.Light

    Label {
        anchors.centerIn: parent
        text: "Floor"
    }
}
