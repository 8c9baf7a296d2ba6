import QtQuick
import QtQuick.Controls
import QtTest
import Quorvell
import QuorvellTest

// Choosing several rows of the Playlist tab or cards of a playlist's grid,
// and removing them with one question.
TestCase {
    id: testCase
    name: "Selection"
    when: windowShown
    visible: true
    width: 800
    height: 700

    property FakeCatalogService catalog
    property real playlistId

    Component {
        id: navigatorComponent
        Navigator {
            anchors.fill: parent
        }
    }

    SignalSpy {
        id: notices
        target: NoticeBoard
        signalName: "posted"
    }

    function init() {
        catalog = TestServices.useFakeCatalog();
        TestServices.useFakePicker();
        notices.clear();
    }

    // The Playlist tab with playlists "P1" (changed first) to "P<count>", or
    // the grid of a playlist with videos "V1" to "V<count>"; either way the
    // newest first.
    function open(screen, count) {
        const navigator = createTemporaryObject(navigatorComponent, testCase);
        if (screen === "playlists") {
            for (let i = 1; i <= count; ++i)
                catalog.addPlaylist("P" + i);
            navigator.pushPage(Pages.playlist, {});
        } else {
            playlistId = catalog.addPlaylist("Evening news");
            for (let i = 1; i <= count; ++i)
                catalog.addVideo(playlistId, "V" + i);
            navigator.pushPage(Pages.detailsPlaylist, { playlistId: playlistId, title: "Evening news" });
        }
        tryCompare(navigator, "busy", false);
        tryVerify(() => items(navigator).length >= Math.min(count, 4));
        return navigator;
    }

    // How many rows or cards a view holds so far (the grid's count is its rows).
    function loaded(view) {
        return view.cardCount ?? view.count;
    }

    function items(navigator) {
        const found = [];
        const visit = node => {
            for (let i = 0; i < node.children.length; ++i) {
                const child = node.children[i];
                if ((child.objectName === "playlistRow" || child.objectName === "videoCell") && child.visible)
                    found.push(child);
                visit(child);
            }
        };
        visit(navigator.currentItem);
        // A grid's cards sit in its rows: their places in the window say the order.
        const at = item => item.mapToItem(null, 0, 0);
        return found.sort((a, b) => at(a).y - at(b).y || at(a).x - at(b).x);
    }

    function chosenTitles(navigator) {
        return items(navigator).filter(item => item.selected).map(item => item.title);
    }

    function barTitle(navigator) {
        return findChild(navigator.currentItem.header, "title").text;
    }

    function alerts() {
        const overlay = testCase.Window.window.Overlay.overlay;
        const found = [];
        for (let i = 0; i < overlay.children.length; ++i) {
            if (findChild(overlay.children[i], "alertMessage") && overlay.children[i].visible)
                found.push(overlay.children[i]);
        }
        return found;
    }

    // Each step: [what, item index]; what is "ctrl", "shift" or "click".
    function play(navigator, steps) {
        for (const [what, index] of steps) {
            const item = items(navigator)[index];
            const modifiers = what === "ctrl" ? Qt.ControlModifier : what === "shift" ? Qt.ShiftModifier : Qt.NoModifier;
            mouseClick(item, item.width / 2, item.height / 2, Qt.LeftButton, modifiers);
        }
    }

    function test_choosing_data() {
        const rows = [];
        for (const screen of ["playlists", "videos"]) {
            const n = screen === "playlists" ? "P" : "V";
            rows.push({ tag: screen + ": ctrl+click toggles", screen: screen,
                        steps: [["ctrl", 0], ["ctrl", 2], ["ctrl", 0]], chosen: [n + "4"] });
            rows.push({ tag: screen + ": shift+click takes a range", screen: screen,
                        steps: [["ctrl", 1], ["shift", 3]], chosen: [n + "5", n + "4", n + "3"] });
            rows.push({ tag: screen + ": a range back up", screen: screen,
                        steps: [["ctrl", 3], ["shift", 1]], chosen: [n + "5", n + "4", n + "3"] });
            rows.push({ tag: screen + ": a click while choosing toggles", screen: screen,
                        steps: [["ctrl", 0], ["click", 1], ["click", 0]], chosen: [n + "5"] });
        }
        return rows;
    }

    function test_choosing(data) {
        const navigator = open(data.screen, 6);
        play(navigator, data.steps);
        compare(chosenTitles(navigator), data.chosen);
        compare(barTitle(navigator), data.chosen.length + " selected");
        // Nothing was opened by the clicks.
        compare(navigator.depth, 1);
        verify(findChild(navigator.currentItem.header, "removeSelectedButton").visible);
    }

    // A long press asks before removing one; once something is chosen, it
    // chooses instead, as on a phone.
    function test_aLongPressChoosesOnceSomethingIsChosen_data() {
        return [{ tag: "playlists", screen: "playlists" }, { tag: "videos", screen: "videos" }];
    }

    function test_aLongPressChoosesOnceSomethingIsChosen(data) {
        const navigator = open(data.screen, 3);
        play(navigator, [["ctrl", 0]]);
        const item = items(navigator)[2];
        mousePress(item);
        tryVerify(() => item.selected);
        mouseRelease(item);
        compare(alerts().length, 0);
        compare(chosenTitles(navigator).length, 2);
    }

    // Escape lets the chosen ones go before it leaves the screen; so does
    // the back control.
    function test_escapeClearsTheChoiceFirst_data() {
        return [{ tag: "playlists", screen: "playlists" }, { tag: "videos", screen: "videos" }];
    }

    function test_escapeClearsTheChoiceFirst(data) {
        const navigator = open(data.screen, 3);
        // Below the screen: so that leaving it shows.
        navigator.pushPage(data.screen === "playlists" ? Pages.playlist : Pages.detailsPlaylist,
                           data.screen === "playlists" ? {} : { playlistId: playlistId, title: "Evening news" });
        tryCompare(navigator, "busy", false);
        tryVerify(() => items(navigator).length === 3);
        play(navigator, [["ctrl", 0], ["ctrl", 1]]);
        keyClick(Qt.Key_Escape);
        compare(chosenTitles(navigator), []);
        compare(navigator.depth, 2);
        compare(barTitle(navigator), data.screen === "playlists" ? "Playlists" : "Evening news");
        play(navigator, [["ctrl", 0]]);
        mouseClick(findChild(navigator.currentItem.header, "backControl"));
        compare(chosenTitles(navigator), []);
        compare(navigator.depth, 2);
        keyClick(Qt.Key_Escape);
        tryCompare(navigator, "depth", 1);
    }

    // The views show other playlists or videos in the rows and cards that
    // scroll out (they reuse them): the mark goes with the one chosen, not
    // with the row or card that showed it.
    function test_theMarkFollowsTheChoiceAsTheViewScrolls_data() {
        return [{ tag: "playlists", screen: "playlists", view: "playlistList", prefix: "P" },
                { tag: "videos", screen: "videos", view: "grid", prefix: "V" }];
    }
    function test_theMarkFollowsTheChoiceAsTheViewScrolls(data) {
        const navigator = open(data.screen, 45);
        const view = findChild(navigator.currentItem, data.view);
        // The rows or cards in sight (a view keeps its current one out of sight too).
        const top = item => item.mapToItem(view.contentItem, 0, 0).y;
        const shown = () => items(navigator).filter(item => top(item) + item.height > view.contentY
                                                            && top(item) < view.contentY + view.height);
        const chosen = () => shown().filter(item => item.selected).map(item => item.title);
        const marked = () => shown().filter(item => findChild(item, "selectionMark").visible).map(item => item.title);
        const newest = data.prefix + "45", oldest = data.prefix + "1";
        play(navigator, [["ctrl", 0]]);
        compare(marked(), [newest]);
        tryVerify(() => {
            view.positionViewAtEnd();
            return loaded(view) === 45;
        }, 10000, "loaded: " + loaded(view));
        tryVerify(() => shown().some(item => item.title === oldest));
        compare(chosen(), []);
        compare(marked(), []);
        view.positionViewAtBeginning();
        tryVerify(() => shown().some(item => item.title === newest));
        compare(chosen(), [newest]);
        compare(marked(), [newest]);
    }

    // Ctrl+A takes every one, the pages not shown yet too, and those shown
    // later as the list scrolls are marked.
    function test_ctrlAChoosesEveryPage_data() {
        return [{ tag: "playlists", screen: "playlists" }, { tag: "videos", screen: "videos" }];
    }

    function test_ctrlAChoosesEveryPage(data) {
        // Pages of 20 in the fake catalog: four of them.
        const count = 65;
        const navigator = open(data.screen, count);
        const view = findChild(navigator.currentItem, data.screen === "playlists" ? "playlistList" : "grid");
        verify(loaded(view) < count);
        keyClick(Qt.Key_A, Qt.ControlModifier);
        tryVerify(() => barTitle(navigator) === count + " selected", 5000, barTitle(navigator));
        compare(loaded(view), count);
        view.positionViewAtEnd();
        tryVerify(() => items(navigator).some(item => item.title === (data.screen === "playlists" ? "P1" : "V1")));
        verify(items(navigator).every(item => item.selected));
    }

    // One question for the lot, with the count; one for a single one keeps
    // its own words.
    function test_removingTheChosenAsksOnce_data() {
        return [
            { tag: "three playlists", screen: "playlists", chosen: 3,
              question: "Are you sure you want to remove 3 playlists?",
              request: "removePlaylists", notice: "3 playlists removed", left: 2 },
            { tag: "one playlist", screen: "playlists", chosen: 1,
              question: "Are you sure you want to remove playlist?", request: "removePlaylist", notice: "", left: 4 },
            { tag: "two videos", screen: "videos", chosen: 2,
              question: "Are you sure you want to remove 2 videos from playlist?",
              request: "removeVideos", notice: "2 videos removed", left: 3 },
            { tag: "one video", screen: "videos", chosen: 1,
              question: "Are you sure you want to remove video from playlist?", request: "removeVideo", notice: "",
              left: 4 },
            { tag: "two videos, failed", screen: "videos", chosen: 2, fail: "1 of 2 videos removed; 1 could not be: gone",
              question: "Are you sure you want to remove 2 videos from playlist?", request: "removeVideos",
              notice: "Could not remove 2 videos: 1 of 2 videos removed; 1 could not be: gone", left: 5 },
        ];
    }

    function test_removingTheChosenAsksOnce(data) {
        const navigator = open(data.screen, 5);
        const steps = [];
        for (let i = 0; i < data.chosen; ++i)
            steps.push(["ctrl", i]);
        play(navigator, steps);
        if (data.fail)
            catalog.failNext(data.fail);
        // Delete asks as the app bar's Remove does.
        keyClick(Qt.Key_Delete);
        tryVerify(() => alerts().length === 1);
        compare(findChild(alerts()[0], "alertMessage").text, data.question);
        mouseClick(findChild(alerts()[0], "confirmAction"));
        tryVerify(() => alerts().length === 0);
        compare(catalog.requests.length, 1);
        verify(catalog.requests[0].startsWith(data.request + " "), catalog.requests[0]);
        tryVerify(() => items(navigator).length === data.left);
        compare(chosenTitles(navigator), []);
        if (data.notice !== "") {
            tryVerify(() => notices.signalArguments.some(args => args[0] === data.notice), 3000,
                      JSON.stringify(notices.signalArguments));
        } else {
            compare(notices.count, 0);
        }
    }
}
