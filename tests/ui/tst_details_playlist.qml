import QtQuick
import QtQuick.Controls
import QtTest
import Quorvell
import QuorvellTest

TestCase {
    id: testCase
    name: "DetailsPlaylist"
    when: windowShown
    visible: true
    width: 800
    height: 900

    readonly property string media: Qt.resolvedUrl("../fixtures/media/")
    property var picker: null

    Component {
        id: navigatorComponent
        Navigator {
            anchors.fill: parent
        }
    }

    function openDetails(title) {
        picker = TestServices.useFakePicker();
        const navigator = createTemporaryObject(navigatorComponent, testCase);
        navigator.pushPage(Pages.detailsPlaylist, { title: title ?? "Playlist" });
        tryCompare(navigator, "busy", false);
        return navigator;
    }

    function cells(details) {
        const grid = findChild(details, "grid");
        const found = [];
        for (let i = 0; i < grid.contentItem.children.length; ++i) {
            const child = grid.contentItem.children[i];
            if (child.objectName === "videoCell")
                found.push(child);
        }
        return found.sort((a, b) => a.index - b.index);
    }

    function openAlerts() {
        const overlay = testCase.Window.window.Overlay.overlay;
        const alerts = [];
        for (let i = 0; i < overlay.children.length; ++i) {
            if (findChild(overlay.children[i], "alertMessage"))
                alerts.push(overlay.children[i]);
        }
        return alerts;
    }

    function test_fiveCellsInOrderTheFifthAloneInRowThree() {
        const details = openDetails().currentItem;
        const all = cells(details);
        compare(all.length, 5);
        const grid = findChild(details, "grid");
        for (let i = 0; i < 5; ++i) {
            compare(findChild(all[i], "picture").source, Placeholders.videoThumbnails[i]);
            compare(all[i].x, (i % 2) * grid.cellWidth);
            compare(all[i].y, Math.floor(i / 2) * grid.cellHeight);
        }
        fuzzyCompare(grid.cellWidth / grid.cellHeight, 5 / 6, 0.001);
    }

    // Until a picture arrives (and for good without a network) the black
    // box, the overlay and the icon are what shows.
    function test_withoutPicturesTheCellsShowBlackBoxesOverlayAndIcon() {
        const details = openDetails().currentItem;
        for (const cell of cells(details)) {
            compare(findChild(cell, "cardBox").color, ColorConstants.black);
            verify(findChild(cell, "overlay").visible);
            compare(findChild(cell, "overlay").color, Qt.rgba(0, 0, 0, 0.12));
            compare(findChild(cell, "playIcon").size, 35);
        }
    }

    function test_titleIsShownAsGiven() {
        const details = openDetails("Evening news").currentItem;
        compare(findChild(details.header, "title").text, "Evening news");
    }

    function test_tapOpensNothingLongPressAsks() {
        const navigator = openDetails();
        const cell = cells(navigator.currentItem)[2];
        mouseClick(cell);
        compare(navigator.depth, 1);
        compare(openAlerts().length, 0);

        // The question opens while the press is held.
        mousePress(cell);
        tryVerify(() => openAlerts().length > 0);
        mouseRelease(cell);
        compare(openAlerts().length, 1);
        const alert = openAlerts()[0];
        compare(findChild(alert, "alertMessage").text, "Are you sure you want to remove video from playlist?");
        // "Yes" does nothing yet and leaves the question open; "Cancel" closes it.
        mouseClick(findChild(alert, "confirmAction"));
        mouseClick(findChild(alert, "confirmAction"));
        compare(openAlerts().length, 1);
        mouseClick(findChild(alert, "dismissAction"));
        tryVerify(() => openAlerts().length === 0);
        compare(navigator.depth, 1);
        compare(cells(navigator.currentItem).length, 5);
    }

    function test_cancelledPickOpensNothing() {
        const navigator = openDetails();
        picker.nextFile = "";
        mouseClick(findChild(navigator.currentItem, "addVideoButton"));
        tryCompare(picker, "calls", 1);
        compare(picker.lastKind, PickerService.Video);
        tryCompare(picker, "answered", 1);
        compare(navigator.depth, 1);
        compare(String(navigator.currentItem.videoFile), "");
    }

    function test_pickerErrorIsLoggedAndChangesNothing() {
        const navigator = openDetails();
        picker.nextError = "no gallery";
        ignoreWarning(/Picking a video failed: no gallery/);
        mouseClick(findChild(navigator.currentItem, "addVideoButton"));
        tryCompare(picker, "answered", 1);
        compare(navigator.depth, 1);
        compare(String(navigator.currentItem.videoFile), "");
    }

    function test_pickedVideoOpensItsPreviewAndBackReturnsToTheGrid() {
        const navigator = openDetails();
        const details = navigator.currentItem;
        picker.nextFile = media + "clip-320x180.webm";
        mouseClick(findChild(details, "addVideoButton"));
        tryCompare(navigator, "depth", 2);
        tryCompare(navigator, "busy", false);
        compare(String(navigator.currentItem.file), media + "clip-320x180.webm");
        compare(String(details.videoFile), media + "clip-320x180.webm");

        navigator.back();
        tryCompare(navigator, "depth", 1);
        tryCompare(navigator, "busy", false);
        compare(cells(details).length, 5);

        picker.nextFile = media + "clip-with-sound-240x320.webm";
        mouseClick(findChild(details, "addVideoButton"));
        tryCompare(navigator, "depth", 2);
        compare(String(navigator.currentItem.file), media + "clip-with-sound-240x320.webm");
    }
}
