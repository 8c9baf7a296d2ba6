pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Material
import Quorvell

// A word or two of plain text that acts when tapped: as large as its text,
// with no background. Tab reaches it; a click leaves the focus where it was.
AbstractButton {
    id: link

    property color color: ColorConstants.black

    padding: 0
    focusPolicy: Qt.TabFocus
    Accessible.role: Accessible.Link
    Accessible.name: link.text

    contentItem: Label {
        text: link.text
        font: link.font
        color: link.color
    }

    HoverHandler { cursorShape: Qt.PointingHandCursor }

    // Around the text rather than on it.
    FocusRing {
        control: link
        anchors.margins: -3
        radius: 4
    }
}
