pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Material
import Quorvell

// The outlined action button of the sign-in screens: a white 250 × 45 box
// with a thin primary-coloured outline and centred text. While busy it shows
// a spinner in place of its text; the screen decides what a press does then.
// Tab reaches it, a click leaves the focus where it was (in a text field).
AbstractButton {
    id: button

    property bool busy: false

    implicitWidth: 250
    implicitHeight: 45
    focusPolicy: Qt.TabFocus
    Accessible.name: button.text

    background: Rectangle {
        radius: 8
        color: ColorConstants.white
        border.color: ColorConstants.primaryColor
        border.width: 1
    }

    contentItem: Item {
        Label {
            anchors.centerIn: parent
            visible: !button.busy
            text: button.text
            color: ColorConstants.primaryColor
            font.pixelSize: 16
        }

        BusyIndicator {
            objectName: "busyIndicator"
            anchors.centerIn: parent
            width: 32
            height: 32
            running: button.busy
            visible: running
        }
    }

    FocusRing { control: button }
}
