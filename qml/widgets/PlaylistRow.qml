pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Material
import Quorvell

// A playlist as a two-line list row: thumbnail, title, the titles of its
// videos as a scrolling subtitle and, at the end, whatever the screen puts
// inside it. Anchors rather than layouts: a long list makes and binds many
// of these, and its parts have fixed places.
Item {
    id: row

    required property string title
    // The titles of its first videos, joined; empty when it has none.
    required property string subtitle
    required property url thumbnail
    default property alias trailing: trailingSlot.data

    implicitHeight: 72

    Item {
        id: thumbnailBox
        objectName: "thumbnailBox"
        anchors.verticalCenter: parent.verticalCenter
        width: 40
        height: 40

        ContentPicture {
            objectName: "thumbnail"
            anchors.fill: parent
            source: row.thumbnail
            placeholderIconSize: 22
            Accessible.name: row.title
        }
        RoundedCorners {
            anchors.fill: parent
            radius: 8
            background: ColorConstants.white
        }
    }

    Column {
        anchors.left: thumbnailBox.right
        anchors.right: trailingSlot.left
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        // Centred and rounded to a whole pixel the way a layout rounds it.
        y: Math.round((row.height - height) / 2)
        spacing: 2

        Label {
            objectName: "title"
            width: parent.width
            text: row.title
            font.pixelSize: 16
            color: ColorConstants.black
            elide: Text.ElideRight
        }

        Marquee {
            objectName: "subtitle"
            width: parent.width
            text: row.subtitle !== "" ? row.subtitle : "No videos yet"
            font.pixelSize: 14
            color: Qt.rgba(0, 0, 0, 0.54)
        }
    }

    Item {
        id: trailingSlot
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        width: childrenRect.width
        height: childrenRect.height
    }
}
