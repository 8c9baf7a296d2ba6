import QtQuick
import QtQuick.Controls
import QtTest
import Quorvell
import QuorvellTest

TestCase {
    id: testCase
    name: "CreatePlaylist"
    when: windowShown
    visible: true
    width: 800
    height: 700

    readonly property string pictures: Qt.resolvedUrl("../fixtures/pictures/")
    property var picker: null

    Component {
        id: navigatorComponent
        Navigator {
            anchors.fill: parent
            initialItem: NavigationPage { objectName: "playlists" }
        }
    }

    function openCreate() {
        testCase.Window.window.width = 800;
        testCase.Window.window.height = 700;
        picker = TestServices.useFakePicker();
        const navigator = createTemporaryObject(navigatorComponent, testCase);
        navigator.pushPage(Pages.createPlaylist, {});
        tryCompare(navigator, "busy", false);
        return navigator;
    }

    function pick(create, file) {
        picker.nextFile = file;
        const calls = picker.calls;
        const answered = picker.answered;
        mouseClick(findChild(create, "thumbnailArea"));
        tryCompare(picker, "calls", calls + 1);
        compare(picker.lastKind, PickerService.Image);
        tryCompare(picker, "answered", answered + 1);
    }

    function test_freshScreenAsksForAThumbnailAndATitle() {
        const create = openCreate().currentItem;
        verify(findChild(create, "placeholderCircle").visible);
        verify(!findChild(create, "pictureCircle").visible);
        const field = findChild(create, "titleField");
        compare(field.input.text, "");
        compare(field.input.placeholderText, "");
        compare(field.leadingIcon, "edit");
        compare(field.isPassword, false);
        compare(findChild(create.header, "title").text, "Create Playlist");
    }

    function test_picksReplaceEachOtherAndCancelKeepsWhatWasThere() {
        const create = openCreate().currentItem;
        pick(create, "");
        verify(findChild(create, "placeholderCircle").visible);

        pick(create, pictures + "red-64x48.png");
        verify(findChild(create, "pictureCircle").visible);
        const thumbnail = findChild(create, "thumbnail");
        tryCompare(thumbnail, "status", Image.Ready);
        compare(String(thumbnail.source), pictures + "red-64x48.png");

        pick(create, "");
        compare(String(create.thumbnailFile), pictures + "red-64x48.png");

        pick(create, pictures + "blue-48x64.png");
        compare(String(thumbnail.source), pictures + "blue-48x64.png");
        tryCompare(thumbnail, "status", Image.Ready);
    }

    function test_undecodablePictureLeavesThePaleGreenCircle() {
        const create = openCreate().currentItem;
        ignoreWarning(/The picked thumbnail cannot be shown/);
        pick(create, pictures + "broken.png");
        const thumbnail = findChild(create, "thumbnail");
        tryCompare(thumbnail, "status", Image.Error);
        verify(findChild(create, "pictureCircle").visible);
    }

    function test_unusablePicksLeaveThePaleGreenCircle_data() {
        return ["missing", "empty", "huge", "unreadable"].map(kind => ({ tag: kind, kind: kind }));
    }

    function test_unusablePicksLeaveThePaleGreenCircle(data) {
        const create = openCreate().currentItem;
        ignoreWarning(/The picked thumbnail cannot be shown/);
        const file = TestServices.hostileFile(data.kind, "picture.png");
        verify(String(file) !== "");
        pick(create, file);
        const thumbnail = findChild(create, "thumbnail");
        tryCompare(thumbnail, "status", Image.Error);
        verify(findChild(create, "pictureCircle").visible);
        compare(String(create.thumbnailFile), String(file));
    }

    function typeTitle(create, text) {
        create.titleController.text = text;
    }

    function test_theTitleIsCheckedBeforeTheCatalogIsAsked_data() {
        return [
            { tag: "empty", title: "", message: "Enter a title", sent: null },
            { tag: "spaces only", title: "   ", message: "Enter a title", sent: null },
            { tag: "121 characters", title: "x".repeat(121), message: "At most 120 characters", sent: null },
            // Counted as characters, not as the two halves of each emoji.
            { tag: "120 emoji", title: "\u{1F3AC}".repeat(120), message: "", sent: "\u{1F3AC}".repeat(120) },
            { tag: "trimmed", title: "  Evening news  ", message: "", sent: "Evening news" },
        ];
    }

    function test_theTitleIsCheckedBeforeTheCatalogIsAsked(data) {
        const catalog = TestServices.useFakeCatalog();
        catalog.holdChanges = true;
        const create = openCreate().currentItem;
        typeTitle(create, data.title);
        mouseClick(findChild(create, "createButton"));
        compare(findChild(create, "titleField").errorText, data.message);
        compare(catalog.requests, data.sent === null ? [] : ["create " + data.sent + " "]);
    }

    // While the catalog works the button spins and ignores presses; once
    // done the screen closes onto the playlists with a notice.
    function test_createdClosesTheScreenWithANotice() {
        const catalog = TestServices.useFakeCatalog();
        catalog.holdChanges = true;
        noticeSpy.clear();
        const navigator = openCreate();
        const create = navigator.currentItem;
        typeTitle(create, "Evening news");
        pick(create, pictures + "red-64x48.png");
        const button = findChild(create, "createButton");
        mouseClick(button);
        verify(findChild(create, "createProgress").visible);
        mouseClick(button);
        keyClick(Qt.Key_Return);
        compare(catalog.requests, ["create Evening news " + pictures + "red-64x48.png"]);
        compare(navigator.depth, 2);
        catalog.answerHeld();
        tryCompare(navigator, "depth", 1);
        tryCompare(noticeSpy, "count", 1);
        compare(noticeSpy.signalArguments[0][0], "Playlist created");
    }

    function test_aRefusalKeepsTheScreenAndSaysWhy_data() {
        return [
            { tag: "refused", refuse: "The thumbnail is not a picture." },
            { tag: "failed", fail: "The disk is full." },
        ];
    }

    function test_aRefusalKeepsTheScreenAndSaysWhy(data) {
        const catalog = TestServices.useFakeCatalog();
        if (data.refuse)
            catalog.refuseNext(data.refuse);
        else
            catalog.failNext(data.fail);
        const navigator = openCreate();
        const create = navigator.currentItem;
        typeTitle(create, "Evening news");
        pick(create, pictures + "red-64x48.png");
        mouseClick(findChild(create, "createButton"));
        const problem = findChild(create, "createProblem");
        tryCompare(problem, "text", data.refuse ?? data.fail);
        verify(problem.visible);
        verify(!findChild(create, "createProgress").visible);
        compare(navigator.depth, 2);
        compare(create.titleController.text, "Evening news");
        compare(String(create.thumbnailFile), pictures + "red-64x48.png");
        // The next attempt clears it.
        mouseClick(findChild(create, "createButton"));
        tryCompare(navigator, "depth", 1);
    }

    Component {
        id: playlistsComponent
        Navigator {
            anchors.fill: parent
            initialItem: Pages.playlist
        }
    }

    SignalSpy {
        id: noticeSpy
        target: NoticeBoard
        signalName: "posted"
    }

    // With the real local catalog: the new playlist, picture and all, is
    // the first row of the playlists screen the form closes onto.
    function test_aNewPlaylistTopsThePlaylistsOfTheLocalCatalog() {
        TestServices.useLocalCatalog();
        picker = TestServices.useFakePicker();
        testCase.Window.window.width = 800;
        testCase.Window.window.height = 700;
        const navigator = createTemporaryObject(playlistsComponent, testCase);
        tryCompare(navigator, "busy", false);
        const playlists = navigator.currentItem;
        const list = findChild(playlists, "playlistList");
        tryVerify(() => findChild(playlists, "emptyState").visible, 10000);
        for (const title of ["Morning", "Evening news"]) {
            mouseClick(findChild(playlists, "addPlaylistButton"));
            tryCompare(navigator, "depth", 2);
            tryCompare(navigator, "busy", false);
            const create = navigator.currentItem;
            typeTitle(create, title);
            if (title === "Evening news")
                pick(create, pictures + "red-64x48.png");
            mouseClick(findChild(create, "createButton"));
            tryCompare(navigator, "depth", 1, 10000);
            tryCompare(navigator, "busy", false);
        }
        tryCompare(list, "count", 2, 10000);
        const top = list.itemAtIndex(0);
        compare(top.contentItem.title, "Evening news");
        tryVerify(() => findChild(top, "thumbnail").showsPicture, 10000);
        compare(list.itemAtIndex(1).contentItem.title, "Morning");
        verify(findChild(list.itemAtIndex(1), "standIn").visible);
        TestServices.removeCatalog();
    }

    // A picture dragged from the desktop becomes the thumbnail as a picked
    // one would: the first usable one; the rest is named with why.
    function test_aDroppedPictureBecomesTheThumbnail_data() {
        return [
            { tag: "a picture", files: ["red-64x48.png"], shown: "red-64x48.png", refused: [] },
            { tag: "a text, then a picture", files: ["notes.txt", "blue-48x64.png"], shown: "blue-48x64.png",
              refused: ["notes.txt is not a picture."] },
            { tag: "two pictures", files: ["red-64x48.png", "blue-48x64.png"], shown: "red-64x48.png",
              refused: ["blue-48x64.png was left out"] },
            { tag: "a video", files: ["clip.webm"], shown: "", refused: ["clip.webm is not a picture."] },
            { tag: "missing", files: ["missing.png"], shown: "", refused: ["does not exist."] },
        ];
    }

    function test_aDroppedPictureBecomesTheThumbnail(data) {
        const create = openCreate().currentItem;
        noticeSpy.clear();
        const urls = data.files.map(file => file.startsWith("missing") ? TestServices.hostileFile("missing", file)
                                           : file.endsWith("64.png") || file.endsWith("48.png") ? pictures + file
                                           : TestServices.hostileFile("empty", file));
        const centre = create.mapToItem(null, create.width / 2, create.height / 2);
        FileDrag.hover(testCase.Window.window, centre, urls);
        compare(findChild(create, "dropHighlight").visible, data.shown !== "");
        verify(FileDrag.drop(testCase.Window.window));
        verify(!findChild(create, "dropHighlight").visible);
        compare(String(create.thumbnailFile).split("/").pop(), data.shown);
        compare(findChild(create, "pictureCircle").visible, data.shown !== "");
        if (data.refused.length === 0) {
            compare(noticeSpy.count, 0);
        } else {
            compare(noticeSpy.count, 1);
            const notice = noticeSpy.signalArguments[0][0];
            verify(notice.startsWith("Not used: "), notice);
            for (const reason of data.refused)
                verify(notice.includes(reason), notice + " lacks " + reason);
        }
    }

    function test_reopeningShowsAnEmptyForm() {
        const navigator = openCreate();
        let create = navigator.currentItem;
        create.titleController.text = "Morning";
        pick(create, pictures + "red-64x48.png");
        mouseClick(findChild(create.header, "backControl"));
        tryCompare(navigator, "depth", 1);
        tryCompare(navigator, "busy", false);
        navigator.pushPage(Pages.createPlaylist, {});
        tryCompare(navigator, "busy", false);
        create = navigator.currentItem;
        compare(create.titleController.text, "");
        compare(String(create.thumbnailFile), "");
        verify(findChild(create, "placeholderCircle").visible);
    }

    function test_createWidthFollowsTheWindowNotTheCircle() {
        const create = openCreate().currentItem;
        const button = findChild(create, "createButton");
        const circle = findChild(create, "thumbnailArea");
        tryCompare(button, "width", 0.4 * 800);
        testCase.Window.window.width = 500;
        tryCompare(button, "width", 0.4 * 500);
        compare(circle.width, 150);
        compare(circle.height, 150);
    }
}
