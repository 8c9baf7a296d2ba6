import QtQuick
import QtQuick.Controls
import QtMultimedia
import QtTest
import Quorvell
import QuorvellTest

TestCase {
    id: testCase
    name: "SelectedVideo"
    when: windowShown
    visible: true
    width: 800
    height: 600

    readonly property string media: Qt.resolvedUrl("../fixtures/media/")

    Component {
        id: navigatorComponent
        Navigator {
            anchors.fill: parent
            initialItem: NavigationPage { objectName: "details" }
        }
    }

    function openPreview(fileName, settle, playlistId) {
        const navigator = createTemporaryObject(navigatorComponent, testCase);
        const inputs = { file: media + fileName };
        if (playlistId !== undefined)
            inputs.playlistId = playlistId;
        navigator.pushPage(Pages.selectedVideo, inputs);
        if (settle !== false)
            tryCompare(navigator, "busy", false);
        return navigator;
    }

    function cleanup() {
        // The full-screen toggle changes app-wide state; put it back for the next test.
        PlatformServices.systemUi.setUiMode(SystemUiService.EdgeToEdge, testCase.Window.window);
    }

    function test_spinnerThenThePlayingVideoAtItsOwnProportions() {
        // Seen as soon as it opens, before the player is ready.
        const navigator = openPreview("clip-320x180.webm", false);
        const preview = navigator.currentItem;
        verify(preview.isLoading);
        verify(findChild(preview, "spinner").visible);
        verify(!findChild(preview, "videoFrame").visible);

        tryCompare(preview, "isLoading", false, 10000);
        verify(!findChild(preview, "spinner").visible);
        tryCompare(preview.player, "playbackState", MediaPlayer.PlayingState, 5000);
        tryVerify(() => Math.abs(preview.aspectRatio - 320 / 180) < 0.01, 5000);
        const frame = findChild(preview, "videoFrame");
        verify(frame.visible);
        fuzzyCompare(frame.width / frame.height, 320 / 180, 0.01);
        verify(frame.width <= preview.width + 0.5 && frame.height <= preview.height + 0.5);
        verify(Math.abs(frame.width - preview.width) < 0.5 || Math.abs(frame.height - preview.height) < 0.5,
               "as large as the body allows");
    }

    MediaDevices { id: devices }

    function test_clipWithSoundPlays() {
        const preview = openPreview("clip-with-sound-240x320.webm").currentItem;
        // With a sound device the sound goes to it; without one, nowhere.
        compare(preview.player.audioOutput !== null, devices.audioOutputs.length > 0);
        tryCompare(preview, "isLoading", false, 10000);
        tryCompare(preview.player, "playbackState", MediaPlayer.PlayingState, 5000);
        tryVerify(() => preview.player.position > 0, 5000);
        tryVerify(() => Math.abs(preview.aspectRatio - 240 / 320) < 0.01, 5000);
    }

    function test_soundOnlyFileIsLaidOutSquare() {
        const preview = openPreview("sound-only.ogg").currentItem;
        tryCompare(preview, "isLoading", false, 10000);
        // Once its tracks are known, a picture size would have been too.
        tryVerify(() => preview.player.hasAudio, 5000);
        verify(!preview.player.hasVideo);
        compare(preview.aspectRatio, 1.0);
        const frame = findChild(preview, "videoFrame");
        compare(frame.width, frame.height);
    }

    function test_fileThePlayerCannotOpenKeepsTheSpinner() {
        ignoreWarning(/The video player cannot open .*not-a-video\.mp4/);
        const navigator = openPreview("not-a-video.mp4");
        const preview = navigator.currentItem;
        tryVerify(() => preview.player.error !== MediaPlayer.NoError, 10000);
        verify(preview.isLoading);
        verify(findChild(preview, "spinner").visible);
        mouseClick(findChild(preview, "backButton"));
        tryCompare(navigator, "depth", 1);
    }

    function test_unusablePicksKeepTheSpinnerAndBackWorks_data() {
        return ["missing", "empty", "huge", "unreadable"].map(kind => ({ tag: kind, kind: kind }));
    }

    function test_unusablePicksKeepTheSpinnerAndBackWorks(data) {
        ignoreWarning(/The video player cannot open .*video\.mp4/);
        const navigator = createTemporaryObject(navigatorComponent, testCase);
        const file = TestServices.hostileFile(data.kind, "video.mp4");
        verify(String(file) !== "");
        navigator.pushPage(Pages.selectedVideo, { file: file });
        tryCompare(navigator, "busy", false);
        const preview = navigator.currentItem;
        tryVerify(() => preview.player.error !== MediaPlayer.NoError, 20000);
        verify(preview.isLoading);
        verify(findChild(preview, "spinner").visible);
        mouseClick(findChild(preview, "backButton"));
        tryCompare(navigator, "depth", 1);
    }

    function test_fullScreenToggle() {
        const navigator = openPreview("clip-320x180.webm");
        const preview = navigator.currentItem;
        const systemUi = PlatformServices.systemUi;
        tryCompare(preview, "isLoading", false, 10000);
        const icon = findChild(preview, "fullScreenIcon");
        compare(icon.name, "fullscreen");

        mouseClick(findChild(preview, "fullScreenToggle"));
        compare(preview.isFullScreen, true);
        compare(icon.name, "fullscreen_exit");
        compare(systemUi.uiMode, SystemUiService.Immersive);
        compare(systemUi.allowedOrientations, [Qt.LandscapeOrientation, Qt.InvertedLandscapeOrientation]);

        mouseClick(findChild(preview, "fullScreenToggle"));
        compare(icon.name, "fullscreen");
        compare(systemUi.uiMode, SystemUiService.EdgeToEdge);
        compare(systemUi.allowedOrientations, [Qt.PortraitOrientation]);

        // Closing in full-screen mode leaves it in force.
        mouseClick(findChild(preview, "fullScreenToggle"));
        mouseClick(findChild(preview, "backButton"));
        tryCompare(navigator, "depth", 1);
        compare(systemUi.uiMode, SystemUiService.Immersive);
        compare(systemUi.allowedOrientations, [Qt.LandscapeOrientation, Qt.InvertedLandscapeOrientation]);
    }

    // A video opened from a playlist's card is only watched.
    function test_noSendWithoutAPlaylist() {
        const catalog = TestServices.useFakeCatalog();
        const navigator = openPreview("clip-320x180.webm");
        const preview = navigator.currentItem;
        tryCompare(preview, "isLoading", false, 10000);
        verify(!findChild(preview, "sendButton").visible);
        preview.send();
        compare(catalog.requests, []);
        compare(navigator.depth, 2);
    }

    // "Send" waits for the player: a press before it has opened the video
    // does nothing, one after starts the upload and closes the preview.
    function test_sendStartsTheUploadOnceThePlayerHasTheVideo() {
        const catalog = TestServices.useFakeCatalog();
        const playlist = catalog.addPlaylist("Evening news");
        const navigator = openPreview("clip-320x180.webm", false, playlist);
        const preview = navigator.currentItem;
        const send = findChild(preview, "sendButton");
        verify(send.visible);
        verify(preview.isLoading);
        verify(!send.enabled);
        compare(send.opacity, 0.38);
        mouseClick(send);
        compare(catalog.requests, []);

        tryCompare(preview, "isLoading", false, 10000);
        verify(send.enabled);
        tryCompare(navigator, "busy", false);
        mouseClick(send);
        compare(catalog.requests, ["send " + playlist + " " + media + "clip-320x180.webm"]);
        tryCompare(navigator, "depth", 1);
        compare(catalog.uploads.count, 1);
    }

    // A file the player cannot open is never sent.
    function test_aFileThePlayerCannotOpenCannotBeSent() {
        const catalog = TestServices.useFakeCatalog();
        const playlist = catalog.addPlaylist("Evening news");
        ignoreWarning(/The video player cannot open/);
        const navigator = openPreview("not-a-video.mp4", true, playlist);
        const preview = navigator.currentItem;
        tryVerify(() => preview.player.error !== MediaPlayer.NoError, 10000);
        verify(preview.isLoading);
        verify(!findChild(preview, "sendButton").enabled);
        preview.send();
        compare(catalog.requests, []);
        compare(navigator.depth, 2);
    }

    function test_playerIsReleasedOnClose() {
        const navigator = createTemporaryObject(navigatorComponent, testCase);
        for (let i = 0; i < 20; ++i) {
            navigator.pushPage(Pages.selectedVideo, { file: media + "clip-320x180.webm" });
            tryCompare(navigator, "busy", false);
            const player = navigator.currentItem.player;
            player.objectName = "player";
            tryCompare(navigator.currentItem, "isLoading", false, 10000);
            navigator.back();
            tryCompare(navigator, "depth", 1);
            tryCompare(navigator, "busy", false);
            // Gone with its page.
            tryVerify(() => player.objectName === undefined, 5000);
        }
    }
}
