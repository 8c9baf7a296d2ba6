pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quorvell

// The main shell of a signed-in administrator: the dashboard or the
// playlists, chosen by the process-wide tab index, above a bottom bar. The
// back action returns from Playlist to Home, and on Home asks before
// leaving the app; while uploads are under way, the app's own question
// about them asks in its place.
NavigationPage {
    id: shell
    objectName: "shell"
    title: "Quorvell Admin"

    // Set once the user chose "Yes" in the exit question; never cleared.
    property bool exitConfirmed: false
    // The shell's pages by tab index, made once per shell.
    readonly property list<string> pages: [Pages.home, Pages.playlist]
    // The tab this shell last laid itself out for. It follows the shared
    // index only when this shell lays itself out again, not on its own.
    property int shownIndex: TabSelection.selectedTabIndex

    Component.onCompleted: shell.shownIndex = TabSelection.selectedTabIndex

    // Lays the shell out again from the shared index.
    function rebuild(): void {
        shell.shownIndex = TabSelection.selectedTabIndex;
    }

    function selectTab(index: int): void {
        TabSelection.selectedTabIndex = index;
        shell.rebuild();
    }

    function onTabTapped(): void {
        shell.selectTab(0);
    }

    // The page shown may first take the back action for itself (a search
    // to close); otherwise the shell's own rule applies.
    backHandler: function (answer) {
        const inner = body.item as NavigationPage;
        if (inner && typeof inner.backHandler === "function") {
            inner.backHandler(function (allowed) {
                if (allowed)
                    shell.shellBack(answer);
                else
                    answer(false);
            });
            return;
        }
        shell.shellBack(answer);
    }

    function shellBack(answer: var): void {
        if (TabSelection.selectedTabIndex !== 0) {
            shell.onTabTapped();
            answer(false);
            return;
        }
        if (shell.leavesApp() && shell.uploadsUnderWay) {
            answer(true);
            return;
        }
        const dialog = exitQuestion.createObject(shell) as ExitDialog;
        // When the app goes down with the question open, the dialog closes
        // after the shell's ids are cleared: nobody waits for an answer then.
        dialog.closed.connect(() => {
            if (shell)
                answer(shell.exitConfirmed);
        });
        dialog.open();
    }

    readonly property UploadListModel uploads: (PlatformServices.catalog?.uploads ?? null) as UploadListModel
    readonly property bool uploadsUnderWay: (shell.uploads?.underWay ?? 0) > 0

    // Whether letting the back action go ends the app (no screen below).
    function leavesApp(): bool {
        return (shell.findNavigator()?.depth ?? 1) === 1;
    }

    // A change of window size lays the shell out again, as any rebuild does.
    Connections {
        target: shell.Window.window
        function onWidthChanged() { shell.rebuild(); }
        function onHeightChanged() { shell.rebuild(); }
    }

    Component {
        id: exitQuestion
        ExitDialog {
            objectName: "exitQuestion"
            onExitChosen: shell.exitConfirmed = true
        }
    }

    // Only the selected page is part of the screen; it reaches under the bar.
    Loader {
        id: body
        objectName: "body"
        anchors.fill: parent
        source: Qt.resolvedUrl(shell.pages[shell.shownIndex])
    }

    Pane {
        id: bar
        objectName: "bottomBar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 50
        padding: 0
        Material.background: ColorConstants.white
        Material.elevation: 10

        RowLayout {
            anchors.fill: parent
            spacing: 0

            TabItem {
                objectName: "homeTab"
                index: 0
                label: "Home"
                selectedIcon: "home"
                selectedIconStyle: "filled"
                idleIcon: "home"
                idleIconStyle: "outlined"
            }
            TabItem {
                objectName: "playlistTab"
                index: 1
                label: "Playlist"
                selectedIcon: "playlist_play"
                selectedIconStyle: "filled"
                idleIcon: "playlist_add"
                idleIconStyle: "outlined"
            }
        }
    }

    component TabItem: ItemDelegate {
        id: tab

        required property int index
        required property string label
        required property string selectedIcon
        required property string selectedIconStyle
        required property string idleIcon
        required property string idleIconStyle
        readonly property bool selected: shell.shownIndex === tab.index
        readonly property color tint: tab.selected ? ColorConstants.active : ColorConstants.black

        Layout.fillWidth: true
        Layout.fillHeight: true
        Layout.preferredWidth: 1
        padding: 0
        focusPolicy: Qt.StrongFocus
        Accessible.role: Accessible.PageTab
        Accessible.name: tab.label
        Accessible.selected: tab.selected
        onClicked: shell.selectTab(tab.index)

        contentItem: Column {
            AppIcon {
                objectName: "tabIcon"
                anchors.horizontalCenter: parent.horizontalCenter
                size: 20
                name: tab.selected ? tab.selectedIcon : tab.idleIcon
                iconStyle: tab.selected ? tab.selectedIconStyle : tab.idleIconStyle
                color: tab.tint
            }
            Label {
                objectName: "tabLabel"
                anchors.horizontalCenter: parent.horizontalCenter
                text: tab.label
                font.pixelSize: 12
                color: tab.tint
            }
        }

        FocusRing { control: tab; radius: 0 }
    }
}
