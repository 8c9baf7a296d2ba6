pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quorvell

// One upload as a row of the uploads' panel: its file and playlist, a bar
// of its progress, the bytes sent of its size and the rate, its state with
// the reason, and Cancel while it runs or waits, Retry once it failed.
Item {
    id: row

    required property UploadJob job

    signal cancelPressed()
    signal retryPressed()

    readonly property int state: row.job?.state ?? UploadJob.Cancelled
    readonly property bool over: row.state === UploadJob.Done || row.state === UploadJob.Failed
                                 || row.state === UploadJob.Cancelled
    // What it is doing, and why when it says.
    readonly property string stateText: {
        const reason = row.job?.reason ?? "";
        const name = ["Waiting", "Sending", "Done", "Failed", "Cancelled"][row.state];
        return reason === "" ? name : `${name}: ${reason}`;
    }
    readonly property string bytesText: {
        const done = row.job?.bytesDone ?? 0;
        const total = row.job?.bytesTotal ?? 0;
        const rate = row.job?.rate ?? 0;
        let text = total > 0 ? `${row.sizeText(done)} of ${row.sizeText(total)}` : "";
        if (rate > 0 && row.state === UploadJob.Running)
            text += ` · ${row.sizeText(rate)}/s`;
        return text;
    }

    function sizeText(bytes: real): string {
        return Qt.locale().formattedDataSize(Math.round(bytes), 1, Locale.DataSizeSIFormat);
    }

    implicitHeight: column.implicitHeight + 24
    Accessible.role: Accessible.ListItem
    Accessible.name: `${row.job?.fileName ?? ""}, ${row.stateText}`

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 8
        spacing: 12

        AppIcon {
            objectName: "stateIcon"
            Layout.alignment: Qt.AlignTop
            Layout.topMargin: 12
            name: row.state === UploadJob.Done ? "check_circle"
                : row.state === UploadJob.Failed ? "error"
                : row.state === UploadJob.Cancelled ? "close" : "upload"
            color: row.state === UploadJob.Failed ? ColorConstants.red
                 : row.state === UploadJob.Cancelled ? Qt.rgba(0, 0, 0, 0.38) : ColorConstants.active
        }

        ColumnLayout {
            id: column
            Layout.fillWidth: true
            spacing: 2

            Label {
                objectName: "fileName"
                Layout.fillWidth: true
                text: row.job?.fileName ?? ""
                font.pixelSize: 15
                font.weight: Font.Medium
                color: ColorConstants.black
                elide: Text.ElideMiddle
            }
            Label {
                objectName: "playlistTitle"
                Layout.fillWidth: true
                // Until the catalog has looked its title up.
                text: "to " + ((row.job?.playlistTitle ?? "") || `playlist ${row.job?.playlistId ?? ""}`)
                font.pixelSize: 13
                color: Qt.rgba(0, 0, 0, 0.6)
                elide: Text.ElideRight
            }
            ProgressBar {
                objectName: "progressBar"
                Layout.fillWidth: true
                Layout.topMargin: 4
                Layout.bottomMargin: 4
                visible: !row.over
                value: row.job?.progress ?? 0
                Material.accent: ColorConstants.active
            }
            Label {
                objectName: "bytes"
                Layout.fillWidth: true
                visible: text !== "" && row.state !== UploadJob.Done
                text: row.bytesText
                font.pixelSize: 12
                color: Qt.rgba(0, 0, 0, 0.6)
            }
            Label {
                objectName: "state"
                Layout.fillWidth: true
                text: row.stateText
                font.pixelSize: 12
                color: row.state === UploadJob.Failed ? ColorConstants.red : Qt.rgba(0, 0, 0, 0.6)
                wrapMode: Text.Wrap
            }
        }

        Button {
            id: action
            objectName: row.state === UploadJob.Failed ? "retryUpload" : "cancelUpload"
            Layout.alignment: Qt.AlignVCenter
            visible: !row.over || row.state === UploadJob.Failed
            flat: true
            text: row.state === UploadJob.Failed ? "Retry" : "Cancel"
            Accessible.name: `${action.text} ${row.job?.fileName ?? ""}`
            Material.foreground: row.state === UploadJob.Failed ? ColorConstants.active : ColorConstants.red
            onClicked: row.state === UploadJob.Failed ? row.retryPressed() : row.cancelPressed()
        }
    }

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: 16
        height: 1
        color: Qt.rgba(0, 0, 0, 0.12)
    }
}
