pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtMultimedia
import Quorvell

// Plays a picked local video before it is sent: a spinner until the player
// is ready, then the video at its own proportions, playing by itself, with
// a full-screen toggle. Closing the screen releases the player.
NavigationPage {
    id: preview
    objectName: "preview"

    // The video to play, a local file.
    required property url file

    readonly property MediaPlayer player: player
    property bool isFullScreen: false
    property bool isLoading: true

    // Width over height; 1.0 until the size is known or when a side is zero.
    readonly property real aspectRatio: {
        const size = videoOutput.sourceRect;
        return size.width > 0 && size.height > 0 ? size.width / size.height : 1.0;
    }

    function _toggleFullScreen(): void {
        preview.isFullScreen = !preview.isFullScreen;
        const systemUi = PlatformServices.systemUi;
        if (!systemUi)
            return;
        if (preview.isFullScreen) {
            systemUi.setUiMode(SystemUiService.Immersive, preview.Window.window);
            systemUi.setAllowedOrientations([Qt.LandscapeOrientation, Qt.InvertedLandscapeOrientation]);
        } else {
            systemUi.setUiMode(SystemUiService.EdgeToEdge, preview.Window.window);
            systemUi.setAllowedOrientations([Qt.PortraitOrientation]);
        }
    }

    background: Rectangle { color: ColorConstants.black }

    header: ToolBar {
        Material.background: ColorConstants.black
        Material.foreground: ColorConstants.white

        ToolButton {
            objectName: "backButton"
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            contentItem: AppIcon { name: "arrow_back"; color: ColorConstants.white }
            onClicked: preview.findNavigator()?.popPage()
        }

        // A label for now: sending is not settled yet.
        Rectangle {
            objectName: "sendLabel"
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            implicitWidth: sendText.implicitWidth + 24
            implicitHeight: sendText.implicitHeight + 8
            radius: 8
            color: "transparent"
            border.color: ColorConstants.active
            border.width: 1

            Label {
                id: sendText
                anchors.centerIn: parent
                text: "Send"
                color: ColorConstants.white
                font.pixelSize: 16
                font.weight: Font.Bold
            }
        }
    }

    MediaDevices { id: devices }

    MediaPlayer {
        id: player
        videoOutput: videoOutput
        // Without any audio device, playback goes on without sound.
        audioOutput: devices.audioOutputs.length > 0 ? audio : null
        onMediaStatusChanged: {
            if (preview.isLoading && (mediaStatus === MediaPlayer.LoadedMedia
                                      || mediaStatus === MediaPlayer.BufferedMedia
                                      || mediaStatus === MediaPlayer.EndOfMedia))
                preview.isLoading = false;
        }
        onErrorOccurred: (error, errorString) =>
            console.warn("The video player cannot open", preview.file, "-", errorString)
    }

    AudioOutput { id: audio }

    // Made, initialised and asked to play at once: it starts when ready.
    Component.onCompleted: {
        player.source = preview.file;
        player.play();
    }

    BusyIndicator {
        objectName: "spinner"
        anchors.centerIn: parent
        running: preview.isLoading
        visible: running
        Material.accent: ColorConstants.white
    }

    Item {
        objectName: "videoFrame"
        anchors.centerIn: parent
        visible: !preview.isLoading
        width: Math.min(parent.width, parent.height * preview.aspectRatio)
        height: width / preview.aspectRatio

        VideoOutput {
            id: videoOutput
            objectName: "videoOutput"
            anchors.fill: parent
            fillMode: VideoOutput.PreserveAspectFit
        }

        ToolButton {
            objectName: "fullScreenToggle"
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 10
            onClicked: preview._toggleFullScreen()
            contentItem: AppIcon {
                objectName: "fullScreenIcon"
                name: preview.isFullScreen ? "fullscreen_exit" : "fullscreen"
                color: ColorConstants.white
            }
        }
    }
}
