pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Material
import Quorvell

// The white app bar of the playlist screens: a centred title and, at the
// start, a back chevron in a small outlined box; at the end, the uploads'
// button (while there are uploads) and whatever the screen puts inside it.
ToolBar {
    id: bar

    required property string title
    default property alias trailing: trailingSlot.data
    // Off while the screen needs the bar's room (an open search field).
    property bool uploadsShown: true

    signal backTapped()

    Material.background: ColorConstants.white
    Material.elevation: 0

    AbstractButton {
        id: back
        objectName: "backControl"
        anchors.left: parent.left
        anchors.leftMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        implicitWidth: 32
        implicitHeight: 32
        Accessible.name: "Back"
        onClicked: bar.backTapped()

        background: Rectangle {
            radius: 6
            color: back.pressed ? Qt.rgba(0, 0, 0, 0.08) : "transparent"
            border.color: ColorConstants.black
            border.width: 1
        }
        contentItem: Item {
            AppIcon {
                anchors.centerIn: parent
                name: "arrow_back_ios_new"
                size: 15
                color: ColorConstants.black
            }
        }

        FocusRing { control: back; radius: 6 }
    }

    Row {
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8

        UploadsButton {
            anchors.verticalCenter: parent.verticalCenter
            visible: bar.uploadsShown && hasJobs
        }
        Row {
            id: trailingSlot
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
        }
    }

    Label {
        objectName: "title"
        anchors.centerIn: parent
        text: bar.title
        color: ColorConstants.black
        font.pixelSize: 18
        font.weight: Font.Medium
    }
}
