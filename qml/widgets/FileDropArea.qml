pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Material
import Quorvell

// Takes files dragged from the desktop onto a screen. While the drag holds
// at least one file of its kind that could be used, the area lights up
// with a hint near its bottom; any drag of files may be dropped, so that
// the screen can say why what it cannot use was left out.
DropArea {
    id: area

    // PickerService.Image or PickerService.Video.
    required property int kind
    // Said in the middle of the highlight.
    required property string hint
    readonly property bool highlighted: area.containsDrag && area.usable

    // The addresses of a drop, every one of them, usable or not.
    signal filesDropped(var urls)

    property bool usable: false

    onEntered: drag => {
        drag.accepted = drag.hasUrls;
        area.usable = drag.hasUrls && DroppedFiles.anyUsable(drag.urls, area.kind);
    }
    onExited: area.usable = false
    onDropped: drop => {
        area.usable = false;
        drop.accept(Qt.CopyAction);
        area.filesDropped(drop.urls);
    }

    Rectangle {
        objectName: "dropHighlight"
        anchors.fill: parent
        anchors.margins: 4
        visible: area.highlighted
        radius: 8
        color: Qt.rgba(ColorConstants.active.r, ColorConstants.active.g, ColorConstants.active.b, 0.08)
        border.color: ColorConstants.active
        border.width: 3

        // Low down, clear of the screen's own controls.
        Label {
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 24
            width: Math.min(implicitWidth, parent.width - 32)
            text: area.hint
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            font.pixelSize: 16
            font.weight: Font.Medium
            color: ColorConstants.active
        }
    }
}
