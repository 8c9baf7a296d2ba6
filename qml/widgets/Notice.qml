pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Material
import Quorvell

// A short message at the bottom of the window for a few seconds, like
// Material's snackbar. A newer message replaces the one showing.
Item {
    id: notice

    // How long a message stays, in milliseconds.
    property int duration: 4000
    readonly property string message: text.text
    readonly property bool showing: bar.opacity > 0

    anchors.fill: parent

    function show(message: string): void {
        text.text = message;
        hideTimer.restart();
    }

    Connections {
        target: NoticeBoard
        function onPosted(message: string) { notice.show(message); }
    }

    Timer {
        id: hideTimer
        interval: notice.duration
    }

    Rectangle {
        id: bar
        objectName: "noticeBar"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 24
        width: Math.min(parent.width - 32, Math.max(288, text.implicitWidth + 32))
        height: text.implicitHeight + 28
        radius: 4
        color: "#323232"
        opacity: hideTimer.running ? 1 : 0
        visible: opacity > 0

        Behavior on opacity { NumberAnimation { duration: 150 } }

        Label {
            id: text
            objectName: "noticeText"
            anchors.fill: parent
            anchors.leftMargin: 16
            anchors.rightMargin: 16
            verticalAlignment: Text.AlignVCenter
            wrapMode: Text.Wrap
            font.pixelSize: 14
            color: ColorConstants.white
            Accessible.role: Accessible.AlertMessage
        }
    }
}
