pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvell

// A playlist as a two-line list row: thumbnail, title, the titles of its
// videos as a scrolling subtitle and, at the end, whatever the screen puts
// inside it.
Item {
    id: row

    required property string title
    // The titles of its first videos, joined; empty when it has none.
    required property string subtitle
    required property url thumbnail
    default property alias trailing: trailingSlot.data

    implicitHeight: 72

    RowLayout {
        anchors.fill: parent
        spacing: 16

        Rectangle {
            objectName: "thumbnailBox"
            Layout.preferredWidth: 40
            Layout.preferredHeight: 40
            radius: 8
            color: "transparent"
            clip: true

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

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2

            Label {
                objectName: "title"
                Layout.fillWidth: true
                text: row.title
                font.pixelSize: 16
                color: ColorConstants.black
                elide: Text.ElideRight
            }

            Marquee {
                objectName: "subtitle"
                Layout.fillWidth: true
                text: row.subtitle !== "" ? row.subtitle : "No videos yet"
                font.pixelSize: 14
                color: Qt.rgba(0, 0, 0, 0.54)
            }
        }

        Item {
            id: trailingSlot
            implicitWidth: childrenRect.width
            implicitHeight: childrenRect.height
        }
    }
}
