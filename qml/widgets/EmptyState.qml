pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quorvell

// What a list shows while it has nothing: a short statement and a hint
// at the control that fills it.
Item {
    id: empty

    required property string message
    required property string hint

    implicitWidth: column.implicitWidth
    implicitHeight: column.implicitHeight

    ColumnLayout {
    id: column
    anchors.fill: parent
    spacing: 6

    Label {
        objectName: "emptyMessage"
        Layout.alignment: Qt.AlignHCenter
        text: empty.message
        font.pixelSize: 16
        font.weight: Font.Medium
        color: ColorConstants.black
    }
    Label {
        objectName: "emptyHint"
        Layout.alignment: Qt.AlignHCenter
        text: empty.hint
        font.pixelSize: 14
        color: Qt.rgba(0, 0, 0, 0.54)
    }
}
}
