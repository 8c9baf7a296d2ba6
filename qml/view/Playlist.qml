pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quorvell

// The administrator's playlists, most recently changed first, loaded page
// by page as the list scrolls: a tap opens a playlist's videos, a long
// press (or Delete) asks before removing it, the add button (or Ctrl+N)
// starts a new playlist. Its back control leads to the dashboard in a new
// main shell.
NavigationPage {
    id: playlists
    objectName: "playlists"
    title: "Playlists"

    readonly property CatalogService catalog: PlatformServices.catalog
    readonly property PagedListModel rows: (catalog?.playlists ?? null) as PagedListModel
    readonly property string problem: !catalog ? "This app has no catalog to show." : catalog.problem

    background: Rectangle { color: ColorConstants.white }

    header: PageAppBar {
        title: playlists.title
        onBackTapped: {
            TabSelection.selectedTabIndex = 0;
            playlists.findNavigator()?.pushPage(Pages.bottomBarTab, {});
        }
    }

    function openCreate(): void {
        playlists.findNavigator()?.pushPage(Pages.createPlaylist, {});
    }

    // Only while this screen is the one shown (a modal question blocks it).
    // Ctrl is the Command key on macOS.
    Shortcut {
        sequence: "Ctrl+N"
        enabled: playlists.visible
        onActivated: playlists.openCreate()
    }

    function askRemoval(id: int, title: string): void {
        const question = removalQuestion.createObject(playlists, { playlistId: id, playlistTitle: title }) as Alert;
        question.open();
    }

    function remove(id: int, title: string): void {
        const reply = playlists.catalog?.removePlaylist(id);
        if (!reply)
            return;
        // The notice outlives this screen, so the answer is heard even if
        // the user has moved on.
        reply.finished.connect(NoticeBoard, function () {
            if (reply.outcome !== CatalogReply.Done)
                NoticeBoard.post("Could not remove " + title + ": " + reply.reason);
        });
    }

    Component {
        id: removalQuestion
        Alert {
            id: question
            required property int playlistId
            required property string playlistTitle
            message: "Are you sure you want to remove playlist?"
            confirmColor: ColorConstants.red
            onConfirm: {
                playlists.remove(question.playlistId, question.playlistTitle);
                question.close();
            }
        }
    }

    ListView {
        id: list
        objectName: "playlistList"
        anchors.fill: parent
        visible: playlists.problem === ""
        clip: true
        model: playlists.rows
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        delegate: ItemDelegate {
            id: rowDelegate
            objectName: "playlistRow"

            required property int index
            required property int id
            required property string title
            required property string subtitle
            required property url thumbnail

            width: ListView.view.width
            padding: 0
            background: DeferredRipple { control: rowDelegate }
            leftPadding: 16
            rightPadding: 16
            focusPolicy: Qt.StrongFocus
            Accessible.name: rowDelegate.title
            Keys.onDeletePressed: playlists.askRemoval(rowDelegate.id, rowDelegate.title)
            // Tab may reach a row out of sight.
            onVisualFocusChanged: if (visualFocus)
                list.positionViewAtIndex(rowDelegate.index, ListView.Contain)
            onClicked: playlists.findNavigator()?.pushPage(Pages.detailsPlaylist,
                                                          { playlistId: rowDelegate.id, title: rowDelegate.title })
            onPressAndHold: playlists.askRemoval(rowDelegate.id, rowDelegate.title)

            contentItem: PlaylistRow {
                title: rowDelegate.title
                subtitle: rowDelegate.subtitle
                thumbnail: rowDelegate.thumbnail

                AppIcon {
                    name: "playlist_play"
                    color: ColorConstants.black
                }
            }

            FocusRing { control: rowDelegate; radius: 0 }
        }
    }

    // No playlist yet: what to do about it.
    EmptyState {
        objectName: "emptyState"
        anchors.centerIn: parent
        visible: playlists.problem === "" && playlists.rows !== null && playlists.rows.loaded && playlists.rows.count === 0
        message: "No playlists yet"
        hint: "Press the add button to create the first one."
    }

    // The catalog cannot be used: why, and a way to try again.
    ColumnLayout {
        objectName: "problemState"
        anchors.centerIn: parent
        width: Math.min(parent.width - 32, 420)
        visible: playlists.problem !== ""
        spacing: 12

        Label {
            objectName: "problemText"
            Layout.fillWidth: true
            text: playlists.problem
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            color: ColorConstants.black
        }
        Button {
            objectName: "retryButton"
            Layout.alignment: Qt.AlignHCenter
            visible: playlists.catalog !== null
            text: "Retry"
            onClicked: playlists.catalog?.retry()
        }
    }

    RoundButton {
        id: addButton
        objectName: "addPlaylistButton"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.rightMargin: 16
        anchors.bottomMargin: 16 + 40
        width: 56
        height: 56
        Material.background: ColorConstants.white
        Material.elevation: 5
        Accessible.name: "New playlist"
        onClicked: playlists.openCreate()
        contentItem: Item {
            AppIcon {
                anchors.centerIn: parent
                name: "playlist_add"
                color: ColorConstants.black
            }
        }

        FocusRing { control: addButton; radius: 28 }
    }
}
