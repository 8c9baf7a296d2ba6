pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Material
import Quorvell

// A round icon button of an app bar: a Material icon in black, a light
// disc while pressed, and the focus ring.
AbstractButton {
    id: button

    required property string iconName

    implicitWidth: 32
    implicitHeight: 32

    background: Rectangle {
        radius: 16
        color: button.pressed ? Qt.rgba(0, 0, 0, 0.08) : "transparent"
    }
    contentItem: Item {
        AppIcon {
            anchors.centerIn: parent
            name: button.iconName
            color: ColorConstants.black
        }
    }

    FocusRing { control: button; radius: 16 }
}
