import QtQuick
import QtQuick.Controls.Material

// What scrolling the Playlist tab costs at the least: a bare list view in a
// window of the same size, its rows as tall as the tab's, each with a
// picture of the same size from the same file and two lines of text.
ApplicationWindow {
    id: window

    required property int rows
    required property url picture

    width: Math.min(1280, Screen.desktopAvailableWidth)
    height: Math.min(800, Screen.desktopAvailableHeight)
    visible: true
    Material.theme: Material.Light

    ListModel { id: rowModel }
    Component.onCompleted: {
        for (let i = 0; i < window.rows; ++i)
            rowModel.append({ title: "Playlist " + (window.rows - i), subtitle: "Video 1, Video 2" });
    }

    ListView {
        objectName: "floorView"
        anchors.fill: parent
        model: rowModel
        delegate: Item {
            required property string title
            required property string subtitle

            width: ListView.view.width
            height: 72

            Image {
                x: 16
                anchors.verticalCenter: parent.verticalCenter
                width: 40
                height: 40
                source: window.picture
                sourceSize.width: 80
                sourceSize.height: 80
                fillMode: Image.PreserveAspectCrop
            }
            Column {
                x: 72
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                Label { text: parent.parent.title; font.pixelSize: 16 }
                Label { text: parent.parent.subtitle; font.pixelSize: 14; color: Qt.rgba(0, 0, 0, 0.54) }
            }
        }
    }
}
