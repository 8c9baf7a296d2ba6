pragma ComponentBehavior: Bound
import QtQuick
import Quorvell

// The frame of a card in a playlist's grid: a black box with rounded
// corners that fills the cell less a small margin at its top and end.
// What the card shows goes inside it, clipped to the same corners.
Item {
    id: card

    default property alias content: inside.data

    Item {
        id: frame
        anchors.fill: parent
        anchors.topMargin: 6
        anchors.rightMargin: 6

        Rectangle {
            objectName: "cardBox"
            anchors.fill: parent
            radius: 8
            color: ColorConstants.black
        }
        Item {
            id: inside
            anchors.fill: parent
        }
        RoundedCorners {
            anchors.fill: parent
            radius: 8
            background: ColorConstants.white
        }
    }
}
