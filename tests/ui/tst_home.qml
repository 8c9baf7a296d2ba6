import QtQuick
import QtQuick.Controls
import QtTest
import Quorvell
import QuorvellTest

TestCase {
    id: testCase
    name: "Home"
    when: windowShown
    visible: true
    width: 1280
    height: 800

    readonly property string pictures: Qt.resolvedUrl("../fixtures/pictures/")
    property FakeCatalogService catalog

    Component {
        id: navigatorComponent
        Navigator {
            anchors.fill: parent
            initialItem: Home {}
        }
    }

    Component {
        id: shellComponent
        Navigator {
            anchors.fill: parent
            initialItem: Pages.bottomBarTab
        }
    }

    function init() {
        catalog = TestServices.useFakeCatalog();
        TabSelection.selectedTabIndex = 0;
    }

    function cleanup() {
        TabSelection.selectedTabIndex = 0;
    }

    // Playlists "Playlist 1" (changed first) to "Playlist <count>".
    function addPlaylists(count) {
        const ids = [];
        for (let i = 1; i <= count; ++i)
            ids.push(catalog.addPlaylist("Playlist " + i));
        return ids;
    }

    function slotsOf(home) {
        const strip = findChild(home, "videoStrip");
        const found = [];
        const visit = node => {
            for (let i = 0; i < node.children.length; ++i) {
                if (node.children[i].objectName === "videoSlot")
                    found.push(node.children[i]);
                visit(node.children[i]);
            }
        };
        visit(strip.contentItem);
        return found.sort((a, b) => a.x - b.x);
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
                if (child.objectName === "playlistRow" && child.visible)
                    rows.push(child);
                visit(child);
            }
        };
        visit(item);
        return rows.sort((a, b) => a.y - b.y);
    }

    function titlesOf(home) {
        return rowsOf(home).map(row => findChild(row, "title").text);
    }

    function test_rowsAreThePlaylistsChangedLast_data() {
        return [
            { tag: "none", count: 0, titles: [] },
            { tag: "three", count: 3, titles: ["Playlist 3", "Playlist 2", "Playlist 1"] },
            { tag: "seven", count: 7, titles: ["Playlist 7", "Playlist 6", "Playlist 5", "Playlist 4", "Playlist 3"] },
        ];
    }

    function test_rowsAreThePlaylistsChangedLast(data) {
        const ids = addPlaylists(data.count);
        const home = createHome().currentItem;
        tryVerify(() => JSON.stringify(titlesOf(home)) === JSON.stringify(data.titles), 5000,
                  "rows: " + titlesOf(home));
        for (const row of rowsOf(home)) {
            compare(findChild(row, "subtitle").text, "No videos yet");
            compare(findChild(row, "thumbnailBox").width, 40);
            compare(findChild(row, "thumbnailBox").height, 40);
        }
        if (data.count < 2)
            return;
        // A change moves a playlist to the top, whoever made it.
        catalog.addVideo(ids[0], "Opening titles");
        tryVerify(() => titlesOf(home)[0] === "Playlist 1");
        compare(findChild(rowsOf(home)[0], "subtitle").text, "Opening titles. ...");
        compare(rowsOf(home).length, Math.min(5, data.count));
    }

    function test_columnsFollowTheWindowWidth_data() {
        return [{ tag: "1280 wide", width: 1280 }, { tag: "700 wide", width: 700 }];
    }

    function test_columnsFollowTheWindowWidth(data) {
        addPlaylists(5);
        const home = createHome().currentItem;
        tryVerify(() => rowsOf(home).length === 5);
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
        compare(slotsOf(home).length, 5);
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

    // The five videos added last fill the slots from the start; the rest
    // stay black.
    function test_stripShowsTheVideosAddedLast() {
        const [first, second] = addPlaylists(2);
        catalog.addVideo(first, "Old", pictures + "red-64x48.png");
        catalog.addVideo(second, "Newer", pictures + "blue-48x64.png");
        const home = createHome().currentItem;
        tryVerify(() => slotsOf(home).filter(slot => findChild(slot, "slotPicture")).length === 2);
        const slots = slotsOf(home);
        compare(slots.length, 5);
        compare(String(findChild(slots[0], "slotPicture").source), pictures + "blue-48x64.png");
        compare(String(findChild(slots[1], "slotPicture").source), pictures + "red-64x48.png");
        for (const slot of slots.slice(2)) {
            compare(slot.color, ColorConstants.black);
            compare(findChild(slot, "slotPicture"), null);
        }
        for (let i = 0; i < 6; ++i)
            catalog.addVideo(second, "More " + i);
        tryVerify(() => slotsOf(home).filter(slot => findChild(slot, "slotPicture")).length === 5);
        compare(slotsOf(home).length, 5);
    }

    // The animation shows while the catalog has no video at all; then the
    // latest video takes its place at the same size.
    function test_latestVideoTakesThePlaceOfTheAnimation() {
        const [playlist] = addPlaylists(1);
        const home = createHome().currentItem;
        const noVideo = findChild(home, "noVideo");
        const latest = findChild(home, "latestVideo");
        tryVerify(() => noVideo.visible);
        verify(!latest.visible);
        catalog.addVideo(playlist, "Evening news", pictures + "red-64x48.png");
        tryVerify(() => latest.visible);
        verify(!noVideo.visible);
        compare(findChild(latest, "latestTitle").text, "Evening news");
        tryVerify(() => findChild(latest, "latestPicture").showsPicture);
        compare(latest.height, 0.6 * 800);
        catalog.addVideo(playlist, "Late show");
        tryCompare(findChild(latest, "latestTitle"), "text", "Late show");
    }

    // In the shell "see all" switches to the Playlist tab; shown on its
    // own, the dashboard opens a shell on that tab.
    function test_seeAllOpensThePlaylistTab() {
        const inShell = createTemporaryObject(shellComponent, testCase);
        tryCompare(inShell, "busy", false);
        const shell = inShell.currentItem;
        const shellHome = findChild(shell, "body").item;
        mouseClick(findChild(shellHome, "seeAll"));
        tryCompare(shell, "shownIndex", 1);
        compare(inShell.depth, 1);
        inShell.destroy();

        TabSelection.selectedTabIndex = 0;
        const alone = createHome();
        mouseClick(findChild(alone.currentItem, "seeAll"));
        tryCompare(alone, "depth", 2);
        tryCompare(alone, "busy", false);
        compare(alone.currentItem.shownIndex, 1);
    }

    // The badge follows whether a live is on the air, asked as the page
    // shows and again while it stays shown; a backend without lives leaves
    // it as it always was.
    function test_liveBadgeFollowsTheLives_data() {
        return [
            { tag: "no lives", live: CatalogService.NoLives, text: ColorConstants.red, outline: ColorConstants.active },
            { tag: "on the air", live: CatalogService.OnAir, text: ColorConstants.red, outline: ColorConstants.active },
            { tag: "off the air", live: CatalogService.OffAir, text: Qt.rgba(0, 0, 0, 0.38),
              outline: Qt.rgba(0, 0, 0, 0.26) },
        ];
    }

    function test_liveBadgeFollowsTheLives(data) {
        catalog.setLiveAnswer(data.live);
        const navigator = createHome();
        const home = navigator.currentItem;
        tryCompare(catalog, "liveChecks", 1);
        const badge = findChild(home, "liveBadge");
        tryCompare(findChild(home, "liveText"), "color", String(data.text));
        compare(String(badge.border.color), String(data.outline));
        compare(findChild(home, "liveCheck").interval, 60000);
        // Hidden under another page it asks nothing; shown again, it asks.
        navigator.pushPage(Pages.createPlaylist, {});
        tryCompare(navigator, "busy", false);
        verify(!findChild(home, "liveCheck").running);
        navigator.popPage();
        tryCompare(catalog, "liveChecks", 2);
    }

    function test_tapsChangeNothing() {
        addPlaylists(1);
        const navigator = createHome();
        tryVerify(() => rowsOf(navigator.currentItem).length === 1);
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
