pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quorvell

// A video on its way into a playlist, as a card of the grid: its title and
// a progress ring with a cancel control while it is sent; why it failed,
// with a control that dismisses it, when it did.
VideoCard {
    id: card

    required property UploadJob job

    // The cancel or dismiss control was pressed.
    signal dismissed()

    readonly property bool failed: card.job?.state === UploadJob.Failed

    Accessible.role: Accessible.Grouping
    Accessible.name: card.job?.title ?? ""

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 12
        spacing: 8

        Label {
            objectName: "uploadTitle"
            Layout.fillWidth: true
            text: card.job?.title ?? ""
            color: ColorConstants.white
            font.pixelSize: 14
            elide: Text.ElideMiddle
        }

        // Why a job under way waits ("Waiting for the server"), if it does.
        Label {
            objectName: "uploadNote"
            Layout.fillWidth: true
            visible: !card.failed && text !== ""
            text: card.job?.reason ?? ""
            color: ColorConstants.white
            font.pixelSize: 12
            wrapMode: Text.Wrap
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            ProgressRing {
                objectName: "progressRing"
                anchors.centerIn: parent
                visible: !card.failed
                progress: card.job?.progress ?? 0
            }
            Label {
                anchors.centerIn: parent
                visible: !card.failed
                text: card.job?.state === UploadJob.Queued ? "…" : Math.round(100 * (card.job?.progress ?? 0)) + "%"
                color: ColorConstants.white
                font.pixelSize: 12
            }
            ColumnLayout {
                anchors.fill: parent
                visible: card.failed
                spacing: 4

                AppIcon {
                    Layout.alignment: Qt.AlignHCenter
                    name: "error"
                    color: "#ef9a9a"
                }
                Label {
                    objectName: "uploadProblem"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    text: card.job?.reason ?? ""
                    color: ColorConstants.white
                    font.pixelSize: 12
                    wrapMode: Text.Wrap
                    elide: Text.ElideRight
                    horizontalAlignment: Text.AlignHCenter
                }
            }
        }
    }

    ToolButton {
        id: cardAction
        objectName: card.failed ? "dismissUpload" : "cancelUpload"
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.topMargin: 6
        anchors.rightMargin: 6
        Accessible.name: card.failed ? "Dismiss" : "Cancel sending"
        Accessible.description: card.job?.title ?? ""
        onClicked: card.dismissed()
        contentItem: AppIcon {
            name: "close"
            color: ColorConstants.white
        }

        FocusRing { control: cardAction; border.color: ColorConstants.white }
    }
}
