import QtQuick
import QtQuick.Controls
import QtTest
import Quorvell

TestCase {
    id: testCase
    name: "Playlist"
    when: windowShown
    visible: true
    width: 800
    height: 700

    Component {
        id: navigatorComponent
        Navigator {
            anchors.fill: parent
            initialItem: Pages.playlist
        }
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
                if (node.children[i].objectName === "playlistRow")
                    found.push(node.children[i]);
                visit(node.children[i]);
            }
        };
        visit(page);
        return found;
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

    function test_everyRowOpensTheSameDetails_data() {
        return [0, 1, 2, 3, 4].map(i => ({ tag: "row " + i, row: i }));
    }

    function test_everyRowOpensTheSameDetails(data) {
        const navigator = start();
        const all = rows(navigator.currentItem);
        compare(all.length, 5);
        compare(findChild(navigator.currentItem.header, "title").text, "Playlists");
        mouseClick(all[data.row]);
        tryCompare(navigator, "depth", 2);
        tryCompare(navigator, "busy", false);
        verify(navigator.currentItem instanceof DetailsPlaylist);
        compare(navigator.currentItem.title, "Playlist");
    }

    function test_longPressAsksAndOpensNothing() {
        const navigator = start();
        const row = rows(navigator.currentItem)[1];
        // The question opens while the press is held.
        mousePress(row);
        tryVerify(() => alerts().length > 0);
        mouseRelease(row);
        compare(alerts().length, 1);
        compare(findChild(alerts()[0], "alertMessage").text, "Are you sure you want to remove playlist?");
        compare(navigator.depth, 1);
        mouseClick(findChild(alerts()[0], "confirmAction"));
        compare(alerts().length, 1);
        mouseClick(testCase, 5, 5);
        tryVerify(() => alerts().length === 0);
        compare(rows(navigator.currentItem).length, 5);
    }

    function test_addButtonOpensTheCreateScreen() {
        const navigator = start();
        mouseClick(findChild(navigator.currentItem, "addPlaylistButton"));
        tryCompare(navigator, "depth", 2);
        verify(navigator.currentItem instanceof CreatePlaylist);
    }
}
