import QtQuick
import QtQuick.Controls
import QtTest
import Quorvell

TestCase {
    id: testCase
    name: "Home"
    when: windowShown
    visible: true
    width: 1280
    height: 800

    Component {
        id: navigatorComponent
        Navigator {
            anchors.fill: parent
            initialItem: Home {}
        }
    }

    // Home sizes itself from the window, so the window is resized.
    function resize(width, height) {
        testCase.Window.window.width = width;
        testCase.Window.window.height = height;
        testCase.width = width;
        testCase.height = height;
    }

    function createHome() {
        resize(1280, 800);
        const navigator = createTemporaryObject(navigatorComponent, testCase);
        tryCompare(navigator, "busy", false);
        return navigator;
    }

    function rowsOf(item) {
        const rows = [];
        const visit = node => {
            for (let i = 0; i < node.children.length; ++i) {
                const child = node.children[i];
                if (child.objectName === "playlistRow")
                    rows.push(child);
                visit(child);
            }
        };
        visit(item);
        return rows;
    }

    function test_fiveIdenticalRows() {
        const home = createHome().currentItem;
        const rows = rowsOf(home);
        compare(rows.length, 5);
        for (const row of rows) {
            compare(findChild(row, "title").text, "Playlist 1");
            compare(findChild(row, "subtitle").text, Placeholders.playlistSubtitle);
            compare(findChild(row, "thumbnail").source, Placeholders.playlistThumbnail);
            compare(findChild(row, "thumbnailBox").width, 40);
            compare(findChild(row, "thumbnailBox").height, 40);
        }
    }

    function test_columnsFollowTheWindowWidth_data() {
        return [{ tag: "1280 wide", width: 1280 }, { tag: "700 wide", width: 700 }];
    }

    function test_columnsFollowTheWindowWidth(data) {
        const home = createHome().currentItem;
        resize(data.width, 800);
        tryCompare(home, "screenWidth", data.width);
        compare(findChild(home, "leftColumn").width, 0.3 * data.width);
        compare(findChild(home, "rightColumn").width, 0.6 * data.width);
        for (const row of rowsOf(home))
            tryCompare(row, "width", 0.3 * data.width);
        // Side margins of 3 %, the right column at the row's end.
        const right = findChild(home, "rightColumn");
        fuzzyCompare(right.mapToItem(home, right.width, 0).x, 0.97 * data.width, 1);
    }

    function test_stripHoldsFiveSlotsAndScrollsOnItsOwn() {
        const navigator = createHome();
        const home = navigator.currentItem;
        resize(1280, 500);
        const strip = findChild(home, "videoStrip");
        const scroller = findChild(home, "scroller");
        compare(strip.count, 5);
        compare(strip.contentWidth, 5 * 180);
        compare(strip.height, 200);
        tryCompare(strip, "width", 0.6 * 1280);

        // The page is taller than the window: it scrolls as a whole.
        verify(scroller.contentHeight > scroller.height);
        scroller.contentY = scroller.contentHeight - scroller.height;
        const pageY = scroller.contentY;
        mouseDrag(strip, strip.width - 20, 100, -300, 0);
        tryVerify(() => strip.contentX > 0);
        compare(scroller.contentY, pageY);
    }

    function test_tapsChangeNothing() {
        const navigator = createHome();
        const home = navigator.currentItem;
        const row = rowsOf(home)[0];
        const badge = findChild(home, "liveBadge");
        const strip = findChild(home, "videoStrip");
        mouseClick(row);
        mouseClick(badge);
        mouseClick(strip, 50, 50);
        compare(navigator.depth, 1);
        compare(navigator.currentItem, home);
        compare(strip.contentX, 0);
    }

    function test_noVideoAnimationTakesItsRequestedSize() {
        const home = createHome().currentItem;
        const noVideo = findChild(home, "noVideo");
        // Seven times the window height is more than the column: bounded by it.
        tryCompare(noVideo.box, "width", 0.6 * 1280);
        compare(noVideo.box.height, 0.6 * 800);
        resize(1280, 80);
        tryCompare(noVideo.box, "width", 7 * 80);
        compare(noVideo.box.height, 0.6 * 80);
        // The animation is fitted inside that box.
        const drawn = noVideo.animation;
        verify(drawn.width * drawn.scale <= noVideo.box.width + 0.5);
        fuzzyCompare(drawn.height * drawn.scale, noVideo.box.height, 0.5);
    }
}
