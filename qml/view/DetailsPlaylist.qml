pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Quorvell

// One playlist's videos as a grid of placeholder cards. A long press asks
// before removing a video; the add button picks a local video and opens
// its preview.
NavigationPage {
    id: details
    objectName: "playlistDetails"

    // Its one input is the page's title, shown in the app bar.

    readonly property list<url> placeholderImages: Placeholders.videoThumbnails
    // The video picked last; none until the first pick.
    property url videoFile

    function getvideo(): void {
        const picker = PlatformServices.picker;
        if (!picker) {
            console.warn("No picker on this host; cannot pick a video.");
            return;
        }
        const reply = picker.pick(PickerService.Video, details);
        reply.finished.connect(details, function () {
            if (reply.error !== "") {
                console.warn("Picking a video failed:", reply.error);
                return;
            }
            if (String(reply.file) === "")
                return; // cancelled
            details.videoFile = reply.file;
            details.findNavigator()?.pushPage(Pages.selectedVideo, { file: details.videoFile });
        });
    }

    background: Rectangle { color: ColorConstants.white }

    header: PageAppBar {
        title: details.title
        onBackTapped: details.findNavigator()?.popPage()
    }

    Component {
        id: removalQuestion
        Alert {
            message: "Are you sure you want to remove video from playlist?"
            confirmColor: ColorConstants.red
            onConfirm: {}
        }
    }

    GridView {
        id: grid
        objectName: "grid"
        anchors.fill: parent
        cellWidth: width / 2
        cellHeight: cellWidth * 6 / 5
        boundsBehavior: Flickable.DragAndOvershootBounds
        clip: true
        model: details.placeholderImages

        delegate: ItemDelegate {
            id: cell
            objectName: "videoCell"

            required property url modelData
            required property int index

            width: grid.cellWidth
            height: grid.cellHeight
            padding: 0
            onPressAndHold: (removalQuestion.createObject(details) as Alert).open()

            contentItem: Item {
                // The card, less a small margin at its top and end.
                Item {
                    anchors.fill: parent
                    anchors.topMargin: 6
                    anchors.rightMargin: 6

                    Rectangle {
                        objectName: "cardBox"
                        anchors.fill: parent
                        radius: 8
                        color: ColorConstants.black
                    }
                    Image {
                        objectName: "picture"
                        anchors.fill: parent
                        source: cell.modelData
                        fillMode: Image.PreserveAspectCrop
                        asynchronous: true
                        clip: true
                        onStatusChanged: if (status === Image.Error)
                            console.warn("Could not load the video thumbnail", source);
                    }
                    RoundedCorners {
                        anchors.fill: parent
                        radius: 8
                        background: ColorConstants.white
                    }
                    Rectangle {
                        objectName: "overlay"
                        anchors.fill: parent
                        radius: 8
                        color: Qt.rgba(0, 0, 0, 0.12)
                    }
                    AppIcon {
                        objectName: "playIcon"
                        anchors.left: parent.left
                        anchors.bottom: parent.bottom
                        anchors.bottomMargin: 20
                        name: "play_arrow"
                        size: 35
                        color: ColorConstants.white
                    }
                }
            }
        }
    }

    RoundButton {
        objectName: "addVideoButton"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.rightMargin: 16
        anchors.bottomMargin: 16 + 40
        width: 56
        height: 56
        Material.background: ColorConstants.white
        Material.elevation: 5
        onClicked: details.getvideo()
        contentItem: Item {
            AppIcon {
                anchors.centerIn: parent
                name: "add"
                color: ColorConstants.black
            }
        }
    }
}
