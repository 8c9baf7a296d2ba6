pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quorvell

// The app's styled text input: a filled, rounded field with a leading icon
// and a hint, an outline that shows the field's state, and for passwords a
// toggle that hides or shows the text. The text lives in textController.
// The field checks itself only when its enclosing Form asks.
ColumnLayout {
    id: field

    property color fieldColor: ColorConstants.white
    property string hint: ""
    required property string leadingIcon
    property bool isPassword: false
    required property TextController textController
    // A function taking the text and returning a message when it is not
    // acceptable; anything else means it is. null: always valid.
    property var validator: null
    // What a screen reader calls the field; its hint unless set.
    property string accessibleName: field.hint

    // Hidden-text choice of a password field; kept for as long as the field is.
    property bool obscured: true
    readonly property string errorText: message.text
    readonly property alias input: input

    signal accepted()

    spacing: 4

    function validate(): bool {
        const check = field.validator;
        const result = typeof check === "function" ? check(input.text) : undefined;
        message.text = typeof result === "string" ? result : "";
        return message.text === "";
    }

    // Builds the trailing toggle of a password field: a crossed-out eye
    // while the text is hidden, an open eye while it shows. A press flips
    // obscured and touches nothing else.
    readonly property Component _buildPasswordFieldVisibilityToggle: visibilityToggle

    Component {
        id: visibilityToggle

        ToolButton {
            objectName: "visibilityToggle"
            anchors.right: parent?.right
            anchors.verticalCenter: parent?.verticalCenter
            id: toggle
            // Tab reaches it; a click leaves the focus in the text.
            focusPolicy: Qt.TabFocus
            Accessible.name: field.obscured ? "Show password" : "Hide password"
            onClicked: field.obscured = !field.obscured

            contentItem: AppIcon {
                objectName: "visibilityIcon"
                name: field.obscured ? "visibility_off" : "visibility"
                color: Qt.rgba(0, 0, 0, 0.45)
            }

            FocusRing { control: toggle }
        }
    }

    // The nearest enclosing form, if any, which this field joins.
    property Form _form: null

    Component.onCompleted: {
        for (let node = field.parent; node; node = node.parent) {
            field._form = node as Form;
            if (field._form) {
                field._form.join(field);
                break;
            }
        }
    }
    Component.onDestruction: field._form?.leave(field)

    TextField {
        id: input
        objectName: "input"
        Layout.fillWidth: true

        text: field.textController.text
        onTextEdited: field.textController.text = text
        onAccepted: field.accepted()
        Accessible.name: field.accessibleName

        echoMode: field.isPassword && field.obscured ? TextInput.Password : TextInput.Normal
        placeholderText: field.hint
        placeholderTextColor: ColorConstants.black
        color: ColorConstants.black

        topPadding: 10
        bottomPadding: 10
        leftPadding: 48
        rightPadding: field.isPassword ? 48 : 0
        topInset: 0
        bottomInset: 0

        background: Rectangle {
            objectName: "outline"
            implicitHeight: 48
            radius: 10
            color: field.fieldColor
            // Black at 40 %, or red at 40 % while a message shows; a focused
            // field with a message has no line.
            border.width: message.text !== "" && input.activeFocus ? 0 : 1
            border.color: message.text !== "" ? Qt.rgba(0xF4 / 255, 0x43 / 255, 0x36 / 255, 0.4)
                                              : Qt.rgba(0, 0, 0, 0.4)
        }

        AppIcon {
            objectName: "leadingIcon"
            anchors.left: parent.left
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            name: field.leadingIcon
            color: ColorConstants.black
        }

        // Made for password fields only.
        Repeater {
            model: field.isPassword ? 1 : 0
            delegate: field._buildPasswordFieldVisibilityToggle
        }
    }

    Label {
        id: message
        objectName: "message"
        Layout.fillWidth: true
        Layout.leftMargin: 12
        visible: text !== ""
        wrapMode: Text.Wrap
        font.pixelSize: 12
        color: "#d32f2f"
    }
}
