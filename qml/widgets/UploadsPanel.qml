pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Material
import QtQuick.Templates as T
import QtQuick.Layouts
import Quorvell

// Every upload of every playlist, oldest first: a side sheet at the
// window's end edge, or the whole window when it is as narrow as a phone.
// Finished jobs stay until "Clear finished". The back action, a tap beside
// the sheet or its close control put it away.
Drawer {
    id: panel
    objectName: "uploadsPanel"

    required property UploadListModel uploads
    // Below this width the panel fills the window.
    readonly property real narrowWidth: 600
    readonly property bool narrow: (panel.parent?.width ?? 0) < panel.narrowWidth

    parent: T.Overlay.overlay
    edge: Qt.RightEdge
    width: panel.narrow ? (panel.parent?.width ?? 0) : 400
    height: panel.parent?.height ?? 0
    modal: true
    focus: true // takes the back action (Escape, the system back key)
    padding: 0
    Material.background: ColorConstants.white

    // Made for one look; gone once closed.
    onClosed: panel.destroy()

    // Built at once, ids and all: the list's rows and focus rings need them.
    // qmllint disable deferred-property-id
    contentItem: ColumnLayout {
        spacing: 0
        Accessible.role: Accessible.Dialog
        Accessible.name: "Uploads"

        ToolBar {
            Layout.fillWidth: true
            Material.background: ColorConstants.white
            Material.elevation: 0

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 16
                anchors.rightMargin: 4
                spacing: 4

                Label {
                    objectName: "panelTitle"
                    Layout.fillWidth: true
                    text: "Uploads"
                    color: ColorConstants.black
                    font.pixelSize: 18
                    font.weight: Font.Medium
                }
                Button {
                    id: clearButton
                    objectName: "clearFinished"
                    flat: true
                    text: "Clear finished"
                    enabled: (panel.uploads?.finished ?? 0) > 0
                    Material.foreground: ColorConstants.active
                    onClicked: panel.uploads.clearFinished()
                }
                ToolButton {
                    id: closeButton
                    objectName: "closePanel"
                    Accessible.name: "Close uploads"
                    onClicked: panel.close()
                    contentItem: Item {
                        AppIcon {
                            anchors.centerIn: parent
                            name: "close"
                            color: ColorConstants.black
                        }
                    }

                    FocusRing { control: closeButton; radius: 16 }
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: Qt.rgba(0, 0, 0, 0.12)
        }

        ListView {
            id: list
            objectName: "uploadList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: panel.uploads
            ScrollBar.vertical: ScrollBar {}

            // Its job comes from the model's "job" role.
            delegate: UploadRow {
                objectName: "uploadRow"
                width: list.width
                onCancelPressed: job.cancel()
                onRetryPressed: PlatformServices.catalog?.retryUpload(job)
            }

            EmptyState {
                anchors.centerIn: parent
                visible: list.count === 0
                message: "No uploads"
                hint: "Videos being sent to any playlist show here."
            }
        }
    }
}
