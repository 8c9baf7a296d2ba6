pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Material
import QtQuick.Templates as T
import QtQuick.Layouts
import Quorvell

// An iOS-style question over the dimmed screen: what is put inside it on
// top, a hairline, then two actions side by side. The actions only report
// their press; each dialog decides what they do.
Popup {
    id: dialog

    default property alias body: bodyColumn.data
    property alias confirmAction: confirm
    property alias dismissAction: dismiss

    signal confirmPressed()
    signal dismissPressed()

    parent: T.Overlay.overlay
    anchors.centerIn: parent
    width: 270
    padding: 0
    modal: true
    dim: true
    focus: true // takes the back action (Escape, the system back key)

    // Made for one question; gone once closed.
    onClosed: dialog.destroy()

    background: Rectangle {
        radius: 14
        color: Qt.rgba(0.97, 0.97, 0.97, 0.96)
    }

    // Built at once, ids and all: the aliases above need them.
    // qmllint disable deferred-property-id
    contentItem: ColumnLayout {
        spacing: 0

        ColumnLayout {
            id: bodyColumn
            Layout.fillWidth: true
            Layout.margins: 16
            Layout.topMargin: 18
            spacing: 8
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: Qt.rgba(0, 0, 0, 0.2)
        }

        RowLayout {
            spacing: 0

            DialogAction {
                id: confirm
                objectName: "confirmAction"
                onClicked: dialog.confirmPressed()
            }

            Rectangle {
                Layout.fillHeight: true
                implicitWidth: 1
                color: Qt.rgba(0, 0, 0, 0.2)
            }

            DialogAction {
                id: dismiss
                objectName: "dismissAction"
                onClicked: dialog.dismissPressed()
            }
        }
    }

    component DialogAction: AbstractButton {
        id: action

        property color textColor: ColorConstants.black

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

        FocusRing { control: action; radius: 0 }
    }
}
