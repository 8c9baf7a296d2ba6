pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quorvell

// The question asked before a removal: the app logo, the question, "Yes"
// (which runs the caller's onConfirm and leaves the dialog open) and
// "Cancel" (which closes it). A tap outside closes it too.
QuestionDialog {
    id: alert

    required property string message
    property color confirmColor: ColorConstants.red

    // "Yes" was pressed; what confirming does is the caller's onConfirm.
    signal confirm()

    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    confirmAction.text: "Yes"
    confirmAction.textColor: alert.confirmColor
    confirmAction.font.weight: Font.DemiBold
    dismissAction.text: "Cancel"
    dismissAction.font.weight: Font.Normal
    onConfirmPressed: alert.confirm()
    onDismissPressed: alert.close()

    Image {
        objectName: "alertLogo"
        Layout.alignment: Qt.AlignHCenter
        Layout.preferredWidth: 65
        Layout.preferredHeight: 65
        source: Assets.appLogo
        sourceSize.width: 130
        fillMode: Image.PreserveAspectFit
    }

    Label {
        objectName: "alertMessage"
        Layout.fillWidth: true
        text: alert.message
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        font.pixelSize: 13
        color: ColorConstants.black
    }
}
