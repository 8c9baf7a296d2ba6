pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvell

// A placeholder playlist as a two-line list row: thumbnail, title, a
// scrolling subtitle and, at the end, whatever the screen puts inside it.
Item {
    id: row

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

            Image {
                objectName: "thumbnail"
                anchors.fill: parent
                source: Placeholders.playlistThumbnail
                sourceSize.height: 80
                fillMode: Image.PreserveAspectCrop
                asynchronous: true
                onStatusChanged: if (status === Image.Error)
                    console.warn("Could not load the playlist thumbnail", source);
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2

            Label {
                objectName: "title"
                Layout.fillWidth: true
                text: Placeholders.playlistTitle
                font.pixelSize: 16
                color: ColorConstants.black
                elide: Text.ElideRight
            }

            Marquee {
                objectName: "subtitle"
                Layout.fillWidth: true
                text: Placeholders.playlistSubtitle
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
