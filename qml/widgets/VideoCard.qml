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

        // Square: the corners below round it, and an opaque box without a
        // radius draws with the other opaque ones, in no blended pass.
        Rectangle {
            objectName: "cardBox"
            anchors.fill: parent
            color: ColorConstants.black
        }
        Item {
            id: inside
            anchors.fill: parent
        }
        // The page's white outside the rounded corners, from one picture
        // that every card shares: a grid makes cards as fast as it scrolls,
        // and a canvas of its own would be painted for each.
        BorderImage {
            objectName: "cardCorners"
            anchors.fill: parent
            source: Assets.cardCorners
            border { left: 8; top: 8; right: 8; bottom: 8 }
        }
    }
}
