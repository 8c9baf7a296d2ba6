pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quorvell

// Asks before the app is left. "Yes" reports the choice and closes; "No"
// closes. A tap outside does not close it; the back action does, choosing
// nothing.
QuestionDialog {
    id: exitDialog

    // What it asks.
    property string question: "Are you sure to exit app?"

    signal exitChosen()

    closePolicy: Popup.CloseOnEscape
    confirmAction.text: "Yes"
    confirmAction.textColor: ColorConstants.primaryColor
    confirmAction.font.pixelSize: 14
    confirmAction.font.weight: Font.Bold
    dismissAction.text: "No"
    dismissAction.textColor: "#f44336"
    dismissAction.font.pixelSize: 14
    dismissAction.font.weight: Font.Bold
    onConfirmPressed: {
        exitDialog.exitChosen();
        exitDialog.close();
    }
    onDismissPressed: exitDialog.close()

    Label {
        objectName: "exitTitle"
        Layout.fillWidth: true
        text: exitDialog.question
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        font.pixelSize: 17
        font.weight: Font.DemiBold
        color: ColorConstants.black
    }
}
