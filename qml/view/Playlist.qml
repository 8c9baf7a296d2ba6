pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quorvell

// The administrator's playlists (placeholders for now): a tap opens a
// playlist's videos, a long press asks before removal, the add button
// starts a new playlist. Its back control leads to the dashboard in a new
// main shell.
NavigationPage {
    id: playlists
    objectName: "playlists"

    background: Rectangle { color: ColorConstants.white }

    header: PageAppBar {
        title: "Playlists"
        onBackTapped: {
            TabSelection.selectedTabIndex = 0;
            playlists.findNavigator()?.pushPage(Pages.bottomBarTab, {});
        }
    }

    Component {
        id: removalQuestion
        Alert {
            message: "Are you sure you want to remove playlist?"
            confirmColor: ColorConstants.red
            onConfirm: {}
        }
    }

    Column {
        anchors.left: parent.left
        anchors.right: parent.right

        Repeater {
            model: 5

            ItemDelegate {
                objectName: "playlistRow"
                width: parent?.width ?? 0
                padding: 0
                leftPadding: 16
                rightPadding: 16
                onClicked: playlists.findNavigator()?.pushPage(Pages.detailsPlaylist, { title: "Playlist" })
                onPressAndHold: (removalQuestion.createObject(playlists) as Alert).open()

                contentItem: PlaylistRow {

                    AppIcon {
                        name: "playlist_play"
                        color: ColorConstants.black
                    }
                }
            }
        }
    }

    RoundButton {
        objectName: "addPlaylistButton"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.rightMargin: 16
        anchors.bottomMargin: 16 + 40
        width: 56
        height: 56
        Material.background: ColorConstants.white
        Material.elevation: 5
        onClicked: playlists.findNavigator()?.pushPage(Pages.createPlaylist, {})
        contentItem: Item {
            AppIcon {
                anchors.centerIn: parent
                name: "playlist_add"
                color: ColorConstants.black
            }
        }
    }
}
