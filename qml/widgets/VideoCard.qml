pragma ComponentBehavior: Bound
import QtQuick
import Quorvell

// The frame of a card in a playlist's grid: a black box with rounded
// corners that fills the cell less a small margin at its top and end.
// What the card shows goes inside it, clipped to the same corners.
Item {
    id: card

    default property alias content: inside.data
    // Whether what it shows comes with the corners rounded already (a
    // picture from the dimmed reader's "corners/"): the corners below are
    // then left out, four nodes fewer a card to draw.
    property bool contentRounded: false

    component Corner: Image {
        objectName: "cardCorner"
        source: Assets.cardCorner
        visible: !card.contentRounded
    }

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
        // The page's white outside the rounded corners, from one small
        // picture that every card shares, mirrored for each corner: a grid
        // makes cards as fast as it scrolls, and a canvas of its own would be
        // painted for each. Four corners rather than one picture stretched
        // over the card: its see-through middle would be blended over the
        // whole card, at every frame that shows it.
        // One by one: made by a Repeater, they took the opacity away from
        // the picture beneath them in Qt 6.4's software renderer.
        Corner {}
        Corner {
            x: frame.width - width
            mirror: true
        }
        Corner {
            y: frame.height - height
            mirrorVertically: true
        }
        Corner {
            x: frame.width - width
            y: frame.height - height
            mirror: true
            mirrorVertically: true
        }
    }
}
