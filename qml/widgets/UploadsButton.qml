pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Material
import Quorvell

// The app bar's way to every upload, of every playlist: shown while the
// catalog lists any job. While some run or wait, a ring of their progress
// holds how many; once none is left, a tick (or a warning sign when one
// failed) stays until the finished ones are cleared. It opens the uploads'
// panel.
AbstractButton {
    id: button
    objectName: "uploadsButton"

    readonly property UploadListModel uploads: (PlatformServices.catalog?.uploads ?? null) as UploadListModel
    readonly property int running: button.uploads?.running ?? 0
    readonly property int waiting: button.uploads?.waiting ?? 0
    readonly property int failed: button.uploads?.failed ?? 0
    readonly property int active: button.uploads?.underWay ?? 0
    // What the button says, to a screen reader and in its tooltip.
    readonly property string summary: {
        if (button.active > 0)
            return `Uploads: ${button.running} running, ${button.waiting} waiting, `
                    + `${Math.floor(100 * (button.uploads?.progress ?? 0))}% sent`;
        return button.failed > 0 ? `Uploads: finished, ${button.failed} failed` : "Uploads: all finished";
    }
    // Whether the catalog lists any job: the button shows only then.
    readonly property bool hasJobs: (button.uploads?.count ?? 0) > 0
    // The panel while it is open.
    property UploadsPanel panel: null

    visible: button.hasJobs
    implicitWidth: 32
    implicitHeight: 32
    focusPolicy: Qt.StrongFocus
    Accessible.name: button.summary
    ToolTip.visible: button.hovered || button.visualFocus
    ToolTip.delay: 500
    ToolTip.text: button.summary
    onClicked: button.openPanel()

    function openPanel(): void {
        if (button.panel)
            return;
        button.panel = panelComponent.createObject(button, { uploads: button.uploads }) as UploadsPanel;
        button.panel.open();
    }

    Component {
        id: panelComponent
        UploadsPanel {}
    }

    background: Rectangle {
        radius: 16
        color: button.pressed ? Qt.rgba(0, 0, 0, 0.08) : "transparent"
    }
    contentItem: Item {
        ProgressRing {
            objectName: "uploadsRing"
            anchors.fill: parent
            visible: button.active > 0
            lineWidth: 3
            color: ColorConstants.active
            progress: button.uploads?.progress ?? 0
        }
        Label {
            objectName: "uploadsCount"
            anchors.centerIn: parent
            visible: button.active > 0
            text: button.active > 99 ? "99+" : String(button.active)
            color: ColorConstants.black
            font.pixelSize: button.active > 9 ? 10 : 12
            font.weight: Font.DemiBold
        }
        AppIcon {
            objectName: "uploadsOverIcon"
            anchors.centerIn: parent
            visible: button.active === 0
            name: button.failed > 0 ? "error" : "check_circle"
            color: button.failed > 0 ? ColorConstants.red : ColorConstants.active
        }
    }

    FocusRing { control: button; radius: 16 }
}
