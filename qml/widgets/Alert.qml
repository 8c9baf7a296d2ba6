pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvell

// The question asked before a removal: the app logo, the question, "Yes"
// (which runs the caller's onConfirm and leaves the dialog open) and
// "Cancel" (which closes it). The screen behind is dimmed; a tap outside
// closes it too.
Popup {
    id: alert

    required property string message
    property color confirmColor: ColorConstants.red

    // "Yes" was pressed; what confirming does is the caller's onConfirm.
    signal confirm()

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: 270
    padding: 0
    modal: true
    dim: true
    focus: true // takes the back action (Escape, the system back key)
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    // Made for one question; gone once closed.
    onClosed: alert.destroy()

    background: Rectangle {
        radius: 14
        color: Qt.rgba(0.97, 0.97, 0.97, 0.96)
    }

    contentItem: ColumnLayout {
        spacing: 0

        Image {
            objectName: "alertLogo"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 18
            Layout.preferredWidth: 65
            Layout.preferredHeight: 65
            source: Assets.appLogo
            sourceSize.width: 130
            fillMode: Image.PreserveAspectFit
        }

        Label {
            objectName: "alertMessage"
            Layout.fillWidth: true
            Layout.margins: 16
            Layout.topMargin: 8
            text: alert.message
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            font.pixelSize: 13
            color: ColorConstants.black
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: Qt.rgba(0, 0, 0, 0.2)
        }

        RowLayout {
            spacing: 0

            AlertAction {
                objectName: "confirmAction"
                text: "Yes"
                textColor: alert.confirmColor
                font.weight: Font.DemiBold
                onClicked: alert.confirm()
            }

            Rectangle {
                Layout.fillHeight: true
                implicitWidth: 1
                color: Qt.rgba(0, 0, 0, 0.2)
            }

            AlertAction {
                objectName: "cancelAction"
                text: "Cancel"
                textColor: ColorConstants.black
                font.weight: Font.Normal
                onClicked: alert.close()
            }
        }
    }

    component AlertAction: AbstractButton {
        id: action

        property color textColor

        // Both actions share the row equally.
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        implicitHeight: 44
        font.pixelSize: 17

        background: Rectangle {
            color: action.pressed ? Qt.rgba(0, 0, 0, 0.08) : "transparent"
        }
        contentItem: Label {
            objectName: "actionText"
            text: action.text
            font: action.font
            color: action.textColor
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
    }
}
