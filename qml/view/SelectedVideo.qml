pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Material
import QtMultimedia
import Quorvell

// Plays a local video: a spinner until the player is ready, then the video
// at its own proportions, playing by itself, with a full-screen toggle
// (also F11).
// Opened with a video just picked for a playlist, it offers "Send" once the
// player has opened it: the upload starts and the screen closes onto the
// playlist, where its card shows its progress. Closing the screen releases
// the player.
NavigationPage {
    id: preview
    objectName: "preview"
    title: "Video preview"

    // The video to play, a local file.
    required property url file
    // The playlist the video is sent to; 0 when it is not to be sent.
    property real playlistId: 0
    readonly property bool canSend: !preview.isLoading && preview.playlistId > 0
                                    && PlatformServices.catalog !== null

    function send(): void {
        if (!preview.canSend)
            return;
        PlatformServices.catalog.sendVideo(preview.playlistId, String(preview.file));
        preview.findNavigator()?.popPage();
    }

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

    // Works whenever the toggle shows.
    Shortcut {
        sequence: "F11"
        enabled: preview.visible && !preview.isLoading
        onActivated: preview._toggleFullScreen()
    }

    background: Rectangle { color: ColorConstants.black }

    header: ToolBar {
        Material.background: ColorConstants.black
        Material.foreground: ColorConstants.white

        ToolButton {
            id: backButton
            objectName: "backButton"
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            Accessible.name: "Back"
            contentItem: AppIcon { name: "arrow_back"; color: ColorConstants.white }
            onClicked: preview.findNavigator()?.popPage()

            FocusRing { control: backButton; border.color: ColorConstants.white }
        }

        // Shown only for a video picked to be sent; greyed until the
        // player has opened it, as a file it cannot open is not sent.
        AbstractButton {
            id: sendButton
            objectName: "sendButton"
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            visible: preview.playlistId > 0
            enabled: preview.canSend
            opacity: enabled ? 1 : 0.38
            implicitWidth: contentItem.implicitWidth + 24
            implicitHeight: contentItem.implicitHeight + 8
            text: "Send"
            Accessible.name: sendButton.text
            onClicked: preview.send()

            background: Rectangle {
                radius: 8
                color: sendButton.pressed ? Qt.rgba(1, 1, 1, 0.16) : "transparent"
                border.color: ColorConstants.active
                border.width: 1
            }
            contentItem: Label {
                text: sendButton.text
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                color: ColorConstants.white
                font.pixelSize: 16
                font.weight: Font.Bold
            }

            FocusRing { control: sendButton; border.color: ColorConstants.white }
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
            Accessible.role: Accessible.Graphic
            Accessible.name: decodeURIComponent(String(preview.file).split("/").pop())
        }

        ToolButton {
            id: fullScreenToggle
            objectName: "fullScreenToggle"
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 10
            Accessible.name: preview.isFullScreen ? "Exit full screen" : "Full screen"
            onClicked: preview._toggleFullScreen()
            contentItem: AppIcon {
                objectName: "fullScreenIcon"
                name: preview.isFullScreen ? "fullscreen_exit" : "fullscreen"
                color: ColorConstants.white
            }

            FocusRing { control: fullScreenToggle; border.color: ColorConstants.white }
        }
    }
}
