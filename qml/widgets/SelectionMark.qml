pragma ComponentBehavior: Bound
import QtQuick
import Quorvell

// A chosen row or card: a tint over it and a check mark at its start.
Rectangle {
    id: mark

    // Where the check mark sits within the tint.
    property real markMargin: 8

    objectName: "selectionMark"
    // Over what the row or card shows.
    z: 1
    color: Qt.rgba(ColorConstants.active.r, ColorConstants.active.g, ColorConstants.active.b, 0.3)
    border.color: ColorConstants.active
    border.width: 2

    Rectangle {
        x: mark.markMargin
        y: mark.markMargin
        width: 24
        height: 24
        radius: 12
        color: ColorConstants.white

        AppIcon {
            anchors.centerIn: parent
            name: "check_circle"
            color: ColorConstants.active
        }
    }
}
