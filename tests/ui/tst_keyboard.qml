import QtQuick
import QtQuick.Controls
import QtTest
import Quorvell
import QuorvellTest

// The screens worked from the keyboard alone: Tab walks the controls in
// reading order and shows where it is, Enter and Space press, Delete asks
// before a removal, Ctrl+N starts a playlist and F11 toggles full screen.
TestCase {
    id: testCase
    name: "Keyboard"
    when: windowShown
    visible: true
    width: 800
    height: 700

    readonly property string media: Qt.resolvedUrl("../fixtures/media/")
    property FakeCatalogService catalog

    Component {
        id: navigatorComponent
        Navigator {
            anchors.fill: parent
        }
    }

    function init() {
        catalog = TestServices.useFakeCatalog();
    }

    function open(page, properties) {
        const navigator = createTemporaryObject(navigatorComponent, testCase);
        navigator.pushPage(page, properties ?? {});
        tryCompare(navigator, "busy", false);
        return navigator;
    }

    function focused() {
        return testCase.Window.window.activeFocusItem;
    }

    // The items that hold the focus after each Tab, starting from first.
    function tabWalk(first, presses) {
        first.forceActiveFocus(Qt.TabFocusReason);
        const walk = [focused()];
        for (let i = 1; i < presses; ++i) {
            keyClick(Qt.Key_Tab);
            walk.push(focused());
        }
        return walk;
    }

    function openAlerts() {
        const overlay = testCase.Window.window.Overlay.overlay;
        const found = [];
        for (let i = 0; i < overlay.children.length; ++i) {
            const message = findChild(overlay.children[i], "alertMessage");
            if (message && overlay.children[i].visible)
                found.push(message.text);
        }
        return found;
    }

    function test_tabWalksTheLoginScreenInReadingOrder() {
        TestServices.useFakeSignIn();
        const login = open(Pages.emailLogin).currentItem;
        const email = findChild(login, "emailField").input;
        const password = findChild(login, "passwordField").input;
        const expected = [email, password, findChild(login, "visibilityToggle"), findChild(login, "loginButton"),
                          findChild(login, "termsLink"), findChild(login, "privacyLink"), email];
        const walk = tabWalk(email, expected.length);
        for (let i = 0; i < expected.length; ++i)
            verify(walk[i] === expected[i], "stop " + i + ": " + walk[i] + " in place of " + expected[i]);
        // Shift+Tab walks back.
        keyClick(Qt.Key_Backtab, Qt.ShiftModifier);
        verify(focused() === findChild(login, "privacyLink"));
    }

    function test_tabWalksTheCreateScreenInReadingOrderWithARing() {
        const create = open(Pages.createPlaylist).currentItem;
        const back = findChild(create.header, "backControl");
        const expected = [back, findChild(create, "thumbnailArea"), findChild(create, "titleField").input,
                          findChild(create, "createButton"), back];
        const walk = tabWalk(back, expected.length);
        for (let i = 0; i < expected.length; ++i)
            verify(walk[i] === expected[i], "stop " + i + ": " + walk[i] + " in place of " + expected[i]);
        // The custom buttons show where the focus is, but only from the keyboard.
        for (const button of [back, findChild(create, "thumbnailArea"), findChild(create, "createButton")]) {
            button.forceActiveFocus(Qt.TabFocusReason);
            verify(ring(button).visible, button.objectName);
        }
        mouseClick(back);
        verify(!ring(back).visible);
    }

    function ring(control) {
        for (let i = 0; i < control.children.length; ++i) {
            if (control.children[i].control === control)
                return control.children[i];
        }
        return null;
    }

    // Enter, Return and Space press the focused control, whatever it is.
    function test_enterAndSpacePress_data() {
        return [
            { tag: "Return on the login button", key: Qt.Key_Return },
            { tag: "Enter on the login button", key: Qt.Key_Enter, modifiers: Qt.KeypadModifier },
            { tag: "Space on the login button", key: Qt.Key_Space },
        ];
    }

    function test_enterAndSpacePress(data) {
        const fake = TestServices.useFakeSignIn();
        const login = open(Pages.emailLogin).currentItem;
        login.emailController.text = "admin";
        login.passwordController.text = "secret";
        findChild(login, "loginButton").forceActiveFocus(Qt.TabFocusReason);
        keyClick(data.key, data.modifiers ?? Qt.NoModifier);
        compare(fake.signInCalls, 1);
        compare(fake.lastUser, "admin");
    }

    function test_returnOnAPlaylistRowOpensItAndDeleteAsks() {
        catalog.addPlaylist("Morning news");
        const navigator = open(Pages.playlist);
        const list = findChild(navigator.currentItem, "playlistList");
        tryVerify(() => list.itemAtIndex(0) !== null);
        const row = list.itemAtIndex(0);
        row.forceActiveFocus(Qt.TabFocusReason);
        verify(ring(row).visible);
        keyClick(Qt.Key_Delete);
        tryVerify(() => openAlerts().length === 1);
        compare(openAlerts(), ["Are you sure you want to remove playlist?"]);
        compare(catalog.requests, []);
        keyClick(Qt.Key_Escape);
        tryVerify(() => openAlerts().length === 0);

        row.forceActiveFocus(Qt.TabFocusReason);
        keyClick(Qt.Key_Return);
        tryCompare(navigator, "busy", false);
        compare(navigator.currentItem.objectName, "playlistDetails");
        compare(navigator.currentItem.title, "Morning news");
    }

    function test_deleteOnAVideoCardAsks() {
        const playlist = catalog.addPlaylist("Evening news");
        catalog.addVideo(playlist, "Weather", "", media + "clip-320x180.webm");
        const details = open(Pages.detailsPlaylist, { playlistId: playlist, title: "Evening news" }).currentItem;
        const grid = findChild(details, "grid");
        tryVerify(() => findChild(grid, "videoCell")?.title === "Weather");
        const cell = findChild(grid, "videoCell");
        cell.forceActiveFocus(Qt.TabFocusReason);
        verify(ring(cell).visible);
        keyClick(Qt.Key_Delete);
        tryVerify(() => openAlerts().length === 1);
        compare(openAlerts(), ["Are you sure you want to remove video from playlist?"]);
        compare(catalog.requests, []);
    }

    function test_ctrlNOpensTheCreateScreenUnlessAQuestionIsOpen() {
        const playlist = catalog.addPlaylist("Morning news");
        const navigator = open(Pages.playlist);
        const list = findChild(navigator.currentItem, "playlistList");
        tryVerify(() => list.itemAtIndex(0) !== null);
        list.itemAtIndex(0).forceActiveFocus(Qt.TabFocusReason);
        keyClick(Qt.Key_Delete);
        tryVerify(() => openAlerts().length === 1);
        keyClick(Qt.Key_N, Qt.ControlModifier);
        compare(navigator.depth, 1);
        keyClick(Qt.Key_Escape);
        tryVerify(() => openAlerts().length === 0);

        keyClick(Qt.Key_N, Qt.ControlModifier);
        tryCompare(navigator, "busy", false);
        compare(navigator.currentItem.objectName, "createPlaylist");
        // Not from the screen above it.
        keyClick(Qt.Key_N, Qt.ControlModifier);
        compare(navigator.depth, 2);
    }

    function test_f11TogglesFullScreenInThePreview() {
        const preview = open(Pages.selectedVideo, { file: media + "clip-320x180.webm" }).currentItem;
        tryCompare(preview, "isLoading", false, 10000);
        const toggle = findChild(preview, "fullScreenToggle");
        keyClick(Qt.Key_F11);
        verify(preview.isFullScreen);
        compare(findChild(preview, "fullScreenIcon").name, "fullscreen_exit");
        compare(PlatformServices.systemUi.uiMode, SystemUiService.Immersive);
        keyClick(Qt.Key_F11);
        verify(!preview.isFullScreen);
        compare(PlatformServices.systemUi.uiMode, SystemUiService.EdgeToEdge);
        // The toggle itself, from the keyboard.
        toggle.forceActiveFocus(Qt.TabFocusReason);
        verify(ring(toggle).visible);
        keyClick(Qt.Key_Return);
        verify(preview.isFullScreen);
        keyClick(Qt.Key_Space);
        verify(!preview.isFullScreen);
    }

    function test_seeAllAnswersTheKeyboard() {
        TabSelection.selectedTabIndex = 0;
        const shell = open(Pages.bottomBarTab).currentItem;
        const seeAll = findChild(shell, "seeAll");
        seeAll.forceActiveFocus(Qt.TabFocusReason);
        verify(ring(seeAll).visible);
        keyClick(Qt.Key_Return);
        compare(TabSelection.selectedTabIndex, 1);
        const homeTab = findChild(shell, "homeTab");
        homeTab.forceActiveFocus(Qt.TabFocusReason);
        verify(ring(homeTab).visible);
        keyClick(Qt.Key_Space);
        compare(TabSelection.selectedTabIndex, 0);
    }
}
