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

    function test_createChangesNothing() {
        const navigator = openCreate();
        const create = navigator.currentItem;
        mouseClick(findChild(create, "createButton"));
        findChild(create, "titleField").input.forceActiveFocus();
        keyClick(Qt.Key_N);
        pick(create, pictures + "red-64x48.png");
        mouseClick(findChild(create, "createButton"));
        compare(navigator.depth, 2);
        compare(navigator.currentItem, create);
        compare(create.titleController.text, "n");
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
