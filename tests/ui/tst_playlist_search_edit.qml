import QtQuick
import QtQuick.Controls
import QtTest
import Quorvell
import QuorvellTest

// The playlists' search field, a row's menu and the Edit screen.
TestCase {
    id: testCase
    name: "PlaylistSearchEdit"
    when: windowShown
    visible: true
    width: 800
    height: 700

    readonly property string pictures: Qt.resolvedUrl("../fixtures/pictures/")
    property FakeCatalogService catalog
    property var picker: null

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

    SignalSpy {
        id: exits
        signalName: "exitRequested"
    }

    function init() {
        catalog = TestServices.useFakeCatalog();
        picker = TestServices.useFakePicker();
        notices.clear();
        exits.clear();
    }

    // "Evening news" (with a picture), "Matinées", "Sport" changed last.
    function start() {
        catalog.addPlaylist("Evening news", pictures + "red-64x48.png");
        catalog.addPlaylist("Matinées");
        catalog.addPlaylist("Sport");
        const navigator = createTemporaryObject(navigatorComponent, testCase);
        exits.target = navigator;
        tryCompare(navigator, "busy", false);
        tryVerify(() => titles(navigator).length === 3);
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

    function titles(navigator) {
        return rows(navigator.currentItem).map(row => findChild(row, "title").text);
    }

    function menuOf(page) {
        return findChild(page, "itemMenu");
    }

    function test_typingNarrowsTheList_data() {
        return [
            { tag: "case", words: "SPORT", shown: ["Sport"] },
            { tag: "accents", words: "matinee", shown: ["Matinées"] },
            { tag: "part of a word", words: "ven", shown: ["Evening news"] },
            { tag: "two words", words: "news even", shown: ["Evening news"] },
            { tag: "no match", words: "weather", shown: [] },
        ];
    }

    // Ctrl+F opens the field; the list follows the words a moment after
    // the last key; Escape clears and closes it, and only the next Escape
    // goes back.
    function test_typingNarrowsTheList(data) {
        const navigator = start();
        const page = navigator.currentItem;
        const field = findChild(page, "searchField");
        verify(!field.visible);
        keySequence(StandardKey.Find);
        verify(field.visible);
        verify(field.activeFocus);
        for (const c of data.words)
            keyClick(c);
        tryCompare(catalog, "playlistSearch", data.words);
        tryVerify(() => JSON.stringify(titles(navigator)) === JSON.stringify(data.shown));
        const empty = findChild(page, "emptyState");
        compare(empty.visible, data.shown.length === 0);
        if (data.shown.length === 0)
            compare(findChild(empty, "emptyMessage").text, "No playlist matches \u201c" + data.words + "\u201d");

        keyClick(Qt.Key_Escape);
        verify(!field.visible);
        compare(field.text, "");
        compare(catalog.playlistSearch, "");
        tryVerify(() => titles(navigator).length === 3);
        compare(exits.count, 0);
        keyClick(Qt.Key_Escape);
        tryCompare(exits, "count", 1);
    }

    // Other words show their playlists from the first, wherever the list was.
    function test_otherWordsShowTheirListFromTheTop() {
        const navigator = start();
        for (let i = 0; i < 30; ++i)
            catalog.addPlaylist("Extra " + i);
        const list = findChild(navigator.currentItem, "playlistList");
        tryVerify(() => list.count > 20);
        list.positionViewAtEnd();
        verify(!list.atYBeginning);
        keySequence(StandardKey.Find);
        for (const c of "extra")
            keyClick(c);
        tryCompare(catalog, "playlistSearch", "extra");
        tryVerify(() => {
            const shown = titles(navigator);
            return shown.length > 0 && shown.every(title => title.startsWith("Extra"));
        });
        verify(list.atYBeginning);
    }

    // The icon opens the field and, as a cross, closes it.
    function test_theSearchIconOpensAndClosesTheField() {
        const navigator = start();
        const page = navigator.currentItem;
        const button = findChild(page, "searchButton");
        compare(button.Accessible.name, "Search");
        mouseClick(button);
        const field = findChild(page, "searchField");
        verify(field.visible);
        compare(button.Accessible.name, "Close search");
        compare(findChild(page.header, "title").text, "");
        keyClick("s");
        keyClick("p");
        tryVerify(() => titles(navigator).length === 1);
        mouseClick(button);
        verify(!field.visible);
        compare(findChild(page.header, "title").text, "Playlists");
        tryVerify(() => titles(navigator).length === 3);
    }

    // The open field takes the room of the uploads' button, which is back
    // once it closes; the field stays clear of the back control.
    function test_theOpenFieldTakesTheUploadsButtonsRoom() {
        const navigator = start();
        const page = navigator.currentItem;
        catalog.sendVideo(catalog.addPlaylist("Late"), "/nowhere/clip.mp4");
        const uploads = findChild(page.header, "uploadsButton");
        verify(uploads.visible);
        mouseClick(findChild(page, "searchButton"));
        verify(!uploads.visible);
        const field = findChild(page, "searchField");
        const back = findChild(page.header, "backControl");
        verify(field.mapToItem(page.header, 0, 0).x >= back.x + back.width,
               `field at ${field.mapToItem(page.header, 0, 0).x}`);
        mouseClick(findChild(page, "searchButton"));
        verify(uploads.visible);
    }

    function test_theMenuOpensThreeWays_data() {
        const ways = [
            { way: "right click" },
            { way: "Menu key", key: Qt.Key_Menu },
            { way: "Shift+F10", key: Qt.Key_F10, modifiers: Qt.ShiftModifier },
        ];
        const rows = [];
        for (const target of ["row", "card"]) {
            for (const way of ways)
                rows.push(Object.assign({ tag: target + ", " + way.way, target: target }, way));
        }
        return rows;
    }

    function cells(page) {
        const found = [];
        const visit = node => {
            for (let i = 0; i < node.children.length; ++i) {
                if (node.children[i].objectName === "videoCell" && node.children[i].visible)
                    found.push(node.children[i]);
                visit(node.children[i]);
            }
        };
        visit(page);
        return found;
    }

    // A row's menu offers Open, Edit and Remove; a card's Open and Remove.
    function test_theMenuOpensThreeWays(data) {
        const navigator = start();
        let target = rows(navigator.currentItem)[1];
        if (data.target === "card") {
            const id = catalog.playlists.get(1).id;
            catalog.addVideo(id, "Headlines");
            navigator.pushPage(Pages.detailsPlaylist, { playlistId: id, title: "Matinées" });
            tryCompare(navigator, "busy", false);
            tryVerify(() => cells(navigator.currentItem).length === 1);
            target = cells(navigator.currentItem)[0];
        }
        const page = navigator.currentItem;
        if (data.key) {
            target.forceActiveFocus();
            keyClick(data.key, data.modifiers ?? Qt.NoModifier);
        } else {
            mouseClick(target, 20, 20, Qt.RightButton);
        }
        const menu = menuOf(page);
        tryVerify(() => menu.opened);
        const shown = [];
        for (let i = 0; i < menu.count; ++i) {
            if (menu.itemAt(i).visible)
                shown.push(menu.itemAt(i).text);
        }
        compare(shown, data.target === "row" ? ["Open", "Edit", "Remove"] : ["Open", "Remove"]);
        compare(navigator.currentItem, page); // a menu opens nothing by itself
        menu.close();
        tryVerify(() => !menu.visible);
    }

    function test_theMenuOpensEditsOrAsksBeforeRemoving_data() {
        return [
            { tag: "Open", item: 0, pushed: "Matinées" },
            { tag: "Edit", item: 1, pushed: "Edit Playlist" },
            { tag: "Remove", item: 2, pushed: null },
        ];
    }

    function test_theMenuOpensEditsOrAsksBeforeRemoving(data) {
        const navigator = start();
        const page = navigator.currentItem;
        mouseClick(rows(page)[1], 20, 20, Qt.RightButton);
        const menu = menuOf(page);
        tryVerify(() => menu.opened);
        compare(menu.count, 3);
        compare(menu.itemAt(data.item).text, data.tag);
        mouseClick(menu.itemAt(data.item));
        if (data.pushed === null) {
            // The same question a long press asks.
            const overlay = testCase.Window.window.Overlay.overlay;
            tryVerify(() => {
                for (let i = 0; i < overlay.children.length; ++i) {
                    const message = findChild(overlay.children[i], "alertMessage");
                    if (message && message.text === "Are you sure you want to remove playlist?")
                        return true;
                }
                return false;
            });
            compare(navigator.depth, 1);
            return;
        }
        tryCompare(navigator, "depth", 2);
        tryCompare(navigator, "busy", false);
        compare(navigator.currentItem.title, data.pushed);
        // The back action leaves what the menu opened, once the menu has
        // faded (until then it takes Escape to close itself).
        tryCompare(menu, "visible", false);
        keyClick(Qt.Key_Escape);
        tryCompare(navigator, "depth", 1);
    }

    // F2 on a row opens the form filled with its title and picture; Save
    // sends the title and, only when another was picked, the picture.
    function test_editSavesTheTitleAndPicture_data() {
        return [
            { tag: "title only", pick: false },
            { tag: "title and picture", pick: true },
        ];
    }

    function test_editSavesTheTitleAndPicture(data) {
        const navigator = start();
        const row = rows(navigator.currentItem)[2];
        const id = catalog.playlists.get(2).id;
        row.forceActiveFocus();
        keyClick(Qt.Key_F2);
        tryCompare(navigator, "depth", 2);
        tryCompare(navigator, "busy", false);
        const edit = navigator.currentItem;
        compare(findChild(edit.header, "title").text, "Edit Playlist");
        compare(findChild(edit, "createButton").text, "Save");
        compare(findChild(edit, "titleField").input.text, "Evening news");
        verify(findChild(edit, "pictureCircle").visible);
        compare(String(edit.thumbnailFile), pictures + "red-64x48.png");
        let sent = "";
        if (data.pick) {
            picker.nextFile = pictures + "blue-48x64.png";
            mouseClick(findChild(edit, "thumbnailArea"));
            tryCompare(edit, "thumbnailPicked", true);
            sent = pictures + "blue-48x64.png";
        }
        edit.titleController.text = "Late news";
        mouseClick(findChild(edit, "createButton"));
        tryCompare(navigator, "depth", 1);
        compare(catalog.requests, ["update " + id + " Late news " + sent]);
        tryCompare(notices, "count", 1);
        compare(notices.signalArguments[0][0], "Playlist saved");
        tryVerify(() => titles(navigator)[0] === "Late news");
    }

    function test_aRefusedEditKeepsTheFormAndSaysWhy_data() {
        return [
            { tag: "refused", refuse: "There is no such playlist any more." },
            { tag: "failed", fail: "The disk is full." },
        ];
    }

    function test_aRefusedEditKeepsTheFormAndSaysWhy(data) {
        const navigator = start();
        const id = catalog.playlists.get(0).id;
        navigator.pushPage(Pages.createPlaylist, { playlistId: id, currentTitle: "Sport" });
        tryCompare(navigator, "busy", false);
        const edit = navigator.currentItem;
        if (data.refuse)
            catalog.refuseNext(data.refuse);
        else
            catalog.failNext(data.fail);
        mouseClick(findChild(edit, "createButton"));
        tryCompare(findChild(edit, "createProblem"), "text", data.refuse ?? data.fail);
        compare(navigator.depth, 2);
        compare(edit.titleController.text, "Sport");
        compare(notices.count, 0);
    }
}
