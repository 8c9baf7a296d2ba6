import QtQuick
import QtQuick.Controls
import QtTest
import Quorvell
import QuorvellTest

TestCase {
    id: testCase
    name: "Playlist"
    when: windowShown
    visible: true
    width: 800
    height: 700

    readonly property string pictures: Qt.resolvedUrl("../fixtures/pictures/")
    property FakeCatalogService catalog

    Component {
        id: navigatorComponent
        Navigator {
            anchors.fill: parent
            initialItem: Pages.playlist
        }
    }

    SignalSpy {
        id: notices
        target: NoticeBoard
        signalName: "posted"
    }

    function init() {
        catalog = TestServices.useFakeCatalog();
        notices.clear();
    }

    function start() {
        const navigator = createTemporaryObject(navigatorComponent, testCase);
        tryCompare(navigator, "busy", false);
        return navigator;
    }

    function rows(page) {
        const found = [];
        const visit = node => {
            for (let i = 0; i < node.children.length; ++i) {
                if (node.children[i].objectName === "playlistRow" && node.children[i].visible)
                    found.push(node.children[i]);
                visit(node.children[i]);
            }
        };
        visit(page);
        return found.sort((a, b) => a.y - b.y);
    }

    function alerts() {
        const overlay = testCase.Window.window.Overlay.overlay;
        const found = [];
        for (let i = 0; i < overlay.children.length; ++i) {
            if (findChild(overlay.children[i], "alertMessage"))
                found.push(overlay.children[i]);
        }
        return found;
    }

    // Three playlists, added oldest first: "Evening news" with two videos,
    // "Sports" with a thumbnail and none, "Weather" (changed last) with none.
    function fill() {
        const news = catalog.addPlaylist("Evening news");
        catalog.addVideo(news, "Headlines");
        catalog.addVideo(news, "Interview");
        catalog.addPlaylist("Sports", pictures + "red-64x48.png");
        catalog.addPlaylist("Weather");
        return news;
    }

    function test_rowsShowThePlaylistsChangedLastFirst() {
        fill();
        const navigator = start();
        tryVerify(() => rows(navigator.currentItem).length === 3);
        const all = rows(navigator.currentItem);
        compare(all.map(row => findChild(row, "title").text), ["Weather", "Sports", "Evening news"]);
        compare(findChild(all[0], "subtitle").text, "No videos yet");
        compare(findChild(all[2], "subtitle").text, "Interview. ...Headlines. ...");
        // A playlist without a picture gets the app's own stand-in, never
        // a picture from elsewhere.
        compare(String(findChild(all[0], "picture").source), "");
        verify(findChild(all[0], "standIn").visible);
        tryVerify(() => findChild(all[1], "thumbnail").showsPicture);
        verify(!findChild(all[1], "standIn").visible);
        verify(!findChild(navigator.currentItem, "emptyState").visible);
    }

    // A ripple is dear to make: only a row that is touched gets one, and it
    // follows the press.
    function test_aRowMakesItsRippleOnlyWhenTouched() {
        fill();
        const navigator = start();
        tryVerify(() => rows(navigator.currentItem).length === 3);
        const all = rows(navigator.currentItem);
        const ripple = row => row.background.ripple;
        verify(all.every(row => ripple(row) === null));
        mousePress(all[1]);
        verify(ripple(all[1]) !== null);
        verify(ripple(all[1]).pressed);
        compare(ripple(all[0]), null);
        compare(ripple(all[2]), null);
        mouseRelease(all[1]);
        verify(!ripple(all[1]).pressed);
    }

    function test_aRowOpensItsPlaylist() {
        const news = fill();
        const navigator = start();
        tryVerify(() => rows(navigator.currentItem).length === 3);
        mouseClick(rows(navigator.currentItem)[2]);
        tryCompare(navigator, "depth", 2);
        tryCompare(navigator, "busy", false);
        verify(navigator.currentItem instanceof DetailsPlaylist);
        compare(navigator.currentItem.title, "Evening news");
        compare(navigator.currentItem.playlistId, news);
        compare(findChild(navigator.currentItem.header, "title").text, "Evening news");
    }

    function test_yesRemovesThePlaylistAndClosesTheQuestion_data() {
        return [
            { tag: "removed", fail: "", notice: null, left: ["Weather", "Evening news"] },
            { tag: "failed", fail: "The disk is full.", notice: "Could not remove Sports: The disk is full.",
              left: ["Weather", "Sports", "Evening news"] },
        ];
    }

    function titles(navigator) {
        return rows(navigator.currentItem).map(row => findChild(row, "title").text);
    }

    function test_yesRemovesThePlaylistAndClosesTheQuestion(data) {
        fill();
        const navigator = start();
        tryVerify(() => rows(navigator.currentItem).length === 3);
        if (data.fail)
            catalog.failNext(data.fail);
        const row = rows(navigator.currentItem)[1];
        const sportsId = catalog.playlists.get(1).id;
        mousePress(row);
        tryVerify(() => alerts().length > 0);
        mouseRelease(row);
        // A long press asks; it opens nothing.
        compare(navigator.depth, 1);
        compare(findChild(alerts()[0], "alertMessage").text, "Are you sure you want to remove playlist?");
        mouseClick(findChild(alerts()[0], "confirmAction"));
        tryVerify(() => alerts().length === 0);
        compare(catalog.requests, ["removePlaylist " + sportsId]);
        tryVerify(() => JSON.stringify(titles(navigator)) === JSON.stringify(data.left), 5000,
                  "rows left: " + titles(navigator));
        if (data.notice) {
            tryCompare(notices, "count", 1);
            compare(notices.signalArguments[0][0], data.notice);
        } else {
            compare(notices.count, 0);
        }
    }

    function test_cancelOrATapOutsideRemovesNothing_data() {
        return [{ tag: "cancel" }, { tag: "outside" }];
    }

    function test_cancelOrATapOutsideRemovesNothing(data) {
        fill();
        const navigator = start();
        tryVerify(() => rows(navigator.currentItem).length === 3);
        mousePress(rows(navigator.currentItem)[0]);
        tryVerify(() => alerts().length > 0);
        mouseRelease(rows(navigator.currentItem)[0]);
        if (data.tag === "cancel")
            mouseClick(findChild(alerts()[0], "dismissAction"));
        else
            mouseClick(testCase, 5, 5);
        tryVerify(() => alerts().length === 0);
        compare(catalog.requests, []);
        compare(titles(navigator), ["Weather", "Sports", "Evening news"]);
    }

    function test_theListScrollsAndLoadsMoreAsItGoes() {
        for (let i = 1; i <= 45; ++i)
            catalog.addPlaylist("Playlist " + i);
        const navigator = start();
        const list = findChild(navigator.currentItem, "playlistList");
        // Only the first pages come at first.
        tryVerify(() => list.count >= 20);
        verify(list.count < 45);
        // Rows are laid out in a list that scrolls, not a fixed column (once
        // the view has laid them out, which may come after they arrived).
        tryVerify(() => list.contentHeight > list.height);
        // Each look scrolls to the end, which asks for the next page.
        tryVerify(() => {
            list.positionViewAtEnd();
            return list.count === 45;
        }, 10000, "rows loaded: " + list.count);
        tryVerify(() => list.itemAtIndex(44) !== null);
        compare(list.itemAtIndex(44).contentItem.title, "Playlist 1");
    }

    // The focus stays with its playlist, not with the row that showed it:
    // the list rebinds its rows in place when the catalog changes (and
    // reuses them as it scrolls), and Delete must never ask about another
    // playlist than the one focused.
    function test_theFocusStaysWithItsPlaylistWhenTheRowsChange() {
        fill();
        const navigator = start();
        tryVerify(() => rows(navigator.currentItem).length === 3);
        const weatherId = rows(navigator.currentItem)[0].id;
        rows(navigator.currentItem)[0].forceActiveFocus(Qt.TabFocusReason);
        // A playlist changed elsewhere comes first, into the row that showed "Weather".
        catalog.addPlaylist("Morning");
        tryVerify(() => titles(navigator)[0] === "Morning");
        tryVerify(() => rows(navigator.currentItem).some(row => row.id === weatherId && row.activeFocus));
        keyClick(Qt.Key_Delete);
        tryVerify(() => alerts().length === 1);
        mouseClick(findChild(alerts()[0], "confirmAction"));
        tryVerify(() => alerts().length === 0);
        compare(catalog.requests, ["removePlaylist " + weatherId]);
    }

    function test_anEmptyCatalogSaysSoAndPointsAtTheAddButton() {
        const navigator = start();
        const empty = findChild(navigator.currentItem, "emptyState");
        tryVerify(() => empty.visible);
        compare(findChild(empty, "emptyMessage").text, "No playlists yet");
        verify(findChild(empty, "emptyHint").text.indexOf("add button") >= 0);
        compare(rows(navigator.currentItem).length, 0);
        // The first playlist replaces the hint.
        catalog.addPlaylist("First");
        tryVerify(() => rows(navigator.currentItem).length === 1);
        verify(!empty.visible);
    }

    function test_aCatalogInErrorShowsWhyAndRetries() {
        fill();
        catalog.setProblem("The catalog file /data/catalog.sqlite is damaged.");
        const navigator = start();
        const problem = findChild(navigator.currentItem, "problemState");
        verify(problem.visible);
        compare(findChild(problem, "problemText").text, "The catalog file /data/catalog.sqlite is damaged.");
        verify(!findChild(navigator.currentItem, "emptyState").visible);
        mouseClick(findChild(problem, "retryButton"));
        compare(catalog.retries, 1);
        catalog.setProblem("");
        tryVerify(() => rows(navigator.currentItem).length === 3);
        verify(!problem.visible);
    }

    function test_addButtonOpensTheCreateScreen() {
        const navigator = start();
        mouseClick(findChild(navigator.currentItem, "addPlaylistButton"));
        tryCompare(navigator, "depth", 2);
        verify(navigator.currentItem instanceof CreatePlaylist);
    }
}
