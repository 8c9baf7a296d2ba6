import QtQuick
import QtQuick.Controls
import QtTest
import Quorvell
import QuorvellTest

TestCase {
    id: testCase
    name: "BottomBarTab"
    when: windowShown
    visible: true
    width: 800
    height: 700

    Component {
        id: navigatorComponent
        Navigator {
            anchors.fill: parent
            initialItem: Pages.bottomBarTab
        }
    }

    SignalSpy {
        id: exitSpy
        signalName: "exitRequested"
    }

    function init() {
        TabSelection.selectedTabIndex = 0;
    }

    function start() {
        const navigator = createTemporaryObject(navigatorComponent, testCase);
        tryCompare(navigator, "busy", false);
        exitSpy.clear();
        exitSpy.target = navigator;
        return navigator;
    }

    function bodyOf(shell) {
        return findChild(shell, "body").item;
    }

    function exitDialogs() {
        const overlay = testCase.Window.window.Overlay.overlay;
        const found = [];
        for (let i = 0; i < overlay.children.length; ++i) {
            if (findChild(overlay.children[i], "exitTitle"))
                found.push(overlay.children[i]);
        }
        return found;
    }

    function answerExit(action) {
        tryVerify(() => exitDialogs().length === 1);
        mouseClick(findChild(exitDialogs()[0], action));
        tryVerify(() => exitDialogs().length === 0);
    }

    function test_freshShellShowsHome() {
        const shell = start().currentItem;
        verify(bodyOf(shell) instanceof Home);
        const homeIcon = findChild(findChild(shell, "homeTab"), "tabIcon");
        const playlistIcon = findChild(findChild(shell, "playlistTab"), "tabIcon");
        compare([homeIcon.name, homeIcon.iconStyle], ["home", "filled"]);
        compare(homeIcon.color, ColorConstants.active);
        compare([playlistIcon.name, playlistIcon.iconStyle], ["playlist_add", "outlined"]);
        compare(playlistIcon.color, ColorConstants.black);
        compare(findChild(findChild(shell, "homeTab"), "tabLabel").color, ColorConstants.active);
        compare(findChild(shell, "bottomBar").height, 50);
    }

    function test_tabsSwitchPagesAndRetappingChangesNothing() {
        const shell = start().currentItem;
        mouseClick(findChild(shell, "playlistTab"));
        verify(bodyOf(shell) instanceof Playlist);
        compare(TabSelection.selectedTabIndex, 1);
        const playlistIcon = findChild(findChild(shell, "playlistTab"), "tabIcon");
        compare([playlistIcon.name, playlistIcon.iconStyle], ["playlist_play", "filled"]);
        compare(playlistIcon.color, ColorConstants.active);

        const page = bodyOf(shell);
        mouseClick(findChild(shell, "playlistTab"));
        verify(bodyOf(shell) === page);
    }

    function test_backOnPlaylistReturnsHomeWithoutAsking() {
        const navigator = start();
        const shell = navigator.currentItem;
        mouseClick(findChild(shell, "playlistTab"));
        keyClick(Qt.Key_Escape);
        verify(bodyOf(shell) instanceof Home);
        compare(TabSelection.selectedTabIndex, 0);
        compare(exitDialogs().length, 0);
        // The next back action asks: once its question is fully open, one
        // that the first had asked late would be there too.
        keyClick(Qt.Key_Escape);
        const question = findChild(shell, "exitQuestion");
        verify(question);
        tryVerify(() => question.opened);
        compare(exitDialogs().length, 1);
        compare(exitSpy.count, 0);
        compare(navigator.depth, 1);
    }

    function test_backOnHomeAsksBeforeLeaving() {
        const navigator = start();
        keyClick(Qt.Key_Escape);
        tryVerify(() => exitDialogs().length === 1);
        compare(findChild(exitDialogs()[0], "exitTitle").text, "Are you sure to exit app?");
        // A tap outside does not close it: a closing popup is no longer opened.
        const question = findChild(navigator.currentItem, "exitQuestion");
        tryVerify(() => question.opened);
        mouseClick(testCase, 5, 5);
        verify(question.opened);
        compare(exitDialogs().length, 1);

        answerExit("dismissAction");
        compare(exitSpy.count, 0);
        verify(navigator.currentItem instanceof BottomBarTab);

        keyClick(Qt.Key_Escape);
        answerExit("confirmAction");
        compare(exitSpy.count, 1);
        verify(navigator.currentItem.exitConfirmed);
    }

    // With uploads under way, leaving the app is the app's question (about
    // them), asked once; a shell stacked on another still asks its own.
    function test_uploadsUnderWayLeaveTheQuestionToTheApp() {
        const catalog = TestServices.useFakeCatalog();
        try {
            const navigator = start();
            const first = navigator.currentItem;
            catalog.sendVideo(catalog.addPlaylist("Morning"), "/nowhere/clip.mp4");
            keyClick(Qt.Key_Escape);
            compare(exitSpy.count, 1);
            compare(exitDialogs().length, 0);

            mouseClick(findChild(first, "playlistTab"));
            mouseClick(findChild(bodyOf(first), "backControl"));
            tryCompare(navigator, "depth", 2);
            tryCompare(navigator, "busy", false);
            keyClick(Qt.Key_Escape);
            tryVerify(() => exitDialogs().length === 1);
            compare(findChild(exitDialogs()[0], "exitTitle").text, "Are you sure to exit app?");
            answerExit("dismissAction");
            compare(exitSpy.count, 1);
        } finally {
            // The other tests run over a real catalog without uploads, as the host's is;
            // it is open, and its first page read, before anything else goes on.
            const local = TestServices.useLocalCatalog();
            tryVerify(() => local.playlists.loaded, 10000);
        }
    }

    function test_backActionOnTheQuestionClosesItWithoutLeaving() {
        const navigator = start();
        keyClick(Qt.Key_Escape);
        tryVerify(() => exitDialogs().length === 1);
        keyClick(Qt.Key_Escape);
        tryVerify(() => exitDialogs().length === 0);
        compare(exitSpy.count, 0);
        compare(navigator.currentItem.exitConfirmed, false);
    }

    function test_goingAwayWithTheQuestionOpenAnswersNobody() {
        failOnWarning(/TypeError/);
        const navigator = start();
        keyClick(Qt.Key_Escape);
        tryVerify(() => exitDialogs().length === 1);
        navigator.destroy();
        tryVerify(() => exitDialogs().length === 0);
        compare(exitSpy.count, 0);
    }

    // In the shell too, an open search takes the first back action for
    // itself; the next one follows the shell's rule.
    function test_anOpenSearchClosesBeforeTheShellGoesHome() {
        const navigator = start();
        const shell = navigator.currentItem;
        mouseClick(findChild(shell, "playlistTab"));
        const playlists = bodyOf(shell);
        mouseClick(findChild(playlists, "searchButton"));
        verify(playlists.searchOpen);
        keyClick(Qt.Key_Escape);
        verify(!playlists.searchOpen);
        compare(TabSelection.selectedTabIndex, 1);
        keyClick(Qt.Key_Escape);
        verify(bodyOf(shell) instanceof Home);
        compare(exitDialogs().length, 0);
    }

    function test_playlistBackBackGoesHomeThenAsks() {
        const navigator = start();
        const shell = navigator.currentItem;
        mouseClick(findChild(shell, "playlistTab"));
        keyClick(Qt.Key_Escape);
        verify(bodyOf(shell) instanceof Home);
        keyClick(Qt.Key_Escape);
        tryVerify(() => exitDialogs().length === 1);
        answerExit("dismissAction");
    }

    function test_playlistsBackControlStacksANewShellOnHome() {
        const navigator = start();
        const first = navigator.currentItem;
        mouseClick(findChild(first, "playlistTab"));
        mouseClick(findChild(bodyOf(first), "backControl"));
        tryCompare(navigator, "depth", 2);
        tryCompare(navigator, "busy", false);
        const second = navigator.currentItem;
        verify(second !== first && second instanceof BottomBarTab);
        verify(bodyOf(second) instanceof Home);

        // "Yes" on the new shell removes only that shell.
        keyClick(Qt.Key_Escape);
        answerExit("confirmAction");
        tryCompare(navigator, "depth", 1);
        tryCompare(navigator, "busy", false);
        compare(exitSpy.count, 0);
        verify(navigator.currentItem === first);
        // It keeps its last look until it lays itself out again, but its
        // back rule reads the shared index, now 0: it asks.
        verify(bodyOf(first) instanceof Playlist);
        keyClick(Qt.Key_Escape);
        tryVerify(() => exitDialogs().length === 1);
        answerExit("dismissAction");
    }

    function test_shellsShareTheIndex() {
        const shell = start().currentItem;
        TabSelection.selectedTabIndex = 1;
        verify(bodyOf(shell) instanceof Home, "writing the index rebuilds nothing by itself");
        testCase.Window.window.width = 780;
        tryVerify(() => bodyOf(shell) instanceof Playlist);
        testCase.Window.window.width = 800;
    }
}
