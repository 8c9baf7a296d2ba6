import QtQuick
import QtQuick.Controls
import QtMultimedia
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
    readonly property string pictures: Qt.resolvedUrl("../fixtures/pictures/")
    property var picker: null
    property FakeCatalogService catalog
    property real playlistId

    SignalSpy {
        id: notices
        target: NoticeBoard
        signalName: "posted"
    }

    function init() {
        catalog = TestServices.useFakeCatalog();
        notices.clear();
    }

    function cleanup() {
        testCase.width = 800;
    }

    Component {
        id: navigatorComponent
        Navigator {
            anchors.fill: parent
        }
    }

    // A playlist of videos "Video 1" (added first) to "Video <count>", the
    // second one with a picture and every one with a file to play.
    function openDetails(count, title) {
        playlistId = catalog.addPlaylist(title ?? "Evening news");
        for (let i = 1; i <= (count ?? 5); ++i)
            catalog.addVideo(playlistId, "Video " + i, i === 2 ? pictures + "red-64x48.png" : "",
                             media + "clip-320x180.webm");
        picker = TestServices.useFakePicker();
        const navigator = createTemporaryObject(navigatorComponent, testCase);
        navigator.pushPage(Pages.detailsPlaylist, { playlistId: playlistId, title: title ?? "Evening news" });
        tryCompare(navigator, "busy", false);
        if ((count ?? 5) > 0)
            tryVerify(() => cells(navigator.currentItem).length > 0);
        return navigator;
    }

    function cellTitles(details) {
        return cells(details).map(cell => cell.title);
    }

    function uploadCards(details) {
        const flow = findChild(details, "uploadCards");
        const found = [];
        for (let i = 0; i < flow.children.length; ++i) {
            if (flow.children[i].objectName === "uploadCard" && flow.children[i].visible)
                found.push(flow.children[i]);
        }
        return found;
    }

    function longPress(item) {
        mousePress(item);
        tryVerify(() => openAlerts().length > 0);
        mouseRelease(item);
    }

    // The cards shown, in reading order. They sit in the grid's rows.
    function cells(details) {
        const grid = findChild(details, "grid");
        const found = [];
        for (let i = 0; i < grid.contentItem.children.length; ++i) {
            const row = grid.contentItem.children[i];
            // A row kept for reuse is hidden, and so is a cell past the last card.
            for (let j = 0; row.visible && j < row.children.length; ++j) {
                const child = row.children[j];
                if (child.objectName === "videoCell" && child.visible)
                    found.push(child);
            }
        }
        const at = cell => cell.mapToItem(grid.contentItem, 0, 0);
        return found.sort((a, b) => at(a).y - at(b).y || at(a).x - at(b).x);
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

    // On a phone: two columns.
    function test_cardsInOrderTheFifthAloneInRowThree() {
        testCase.width = 400;
        const details = openDetails().currentItem;
        tryVerify(() => cells(details).length === 5);
        const all = cells(details);
        compare(cellTitles(details), ["Video 5", "Video 4", "Video 3", "Video 2", "Video 1"]);
        const grid = findChild(details, "grid");
        for (let i = 0; i < 5; ++i) {
            const at = all[i].mapToItem(grid.contentItem, 0, 0);
            compare(at.x, (i % 2) * grid.cellWidth);
            compare(at.y, Math.floor(i / 2) * grid.cellHeight);
        }
        fuzzyCompare(grid.cellWidth / grid.cellHeight, 5 / 6, 0.001);
        tryVerify(() => findChild(all[3], "picture").showsPicture);
    }

    // A video without a picture shows the black box with rounded corners
    // and the icon.
    function test_withoutAPictureACardIsABlackBoxWithOverlayAndIcon() {
        const details = openDetails().currentItem;
        tryVerify(() => cells(details).length === 5);
        const cell = cells(details)[0];
        verify(!findChild(cell, "picture").showsPicture);
        compare(findChild(cell, "cardBox").color, ColorConstants.black);
        compare(findChild(cell, "standIn").color, ColorConstants.black);
        compare(findChild(cell, "playIcon").size, 35);
        // Its corners are the page's white; its edges between them are not.
        const frame = findChild(cell, "cardBox");
        const topLeft = frame.mapToItem(testCase, 0, 0);
        const bottomRight = frame.mapToItem(testCase, frame.width, frame.height);
        const image = grabImage(testCase);
        const at = (x, y) => image.pixel(Math.floor(x), Math.floor(y));
        for (const corner of [at(topLeft.x, topLeft.y), at(bottomRight.x - 1, topLeft.y),
                              at(topLeft.x, bottomRight.y - 1), at(bottomRight.x - 1, bottomRight.y - 1)])
            verify(Qt.colorEqual(corner, ColorConstants.white), corner);
        const middle = (topLeft.x + bottomRight.x) / 2;
        for (const edge of [at(middle, topLeft.y), at(middle, bottomRight.y - 1),
                            at(topLeft.x, (topLeft.y + bottomRight.y) / 2)])
            verify(Qt.colorEqual(edge, ColorConstants.black), edge);
    }

    // A picture on this machine that cannot be read leaves the card's own
    // corners to round the black box.
    function test_anUnreadablePictureKeepsTheCardsCorners() {
        ignoreWarning(new RegExp("Cannot read the picture"));
        ignoreWarning(new RegExp("Cannot show the picture"));
        playlistId = catalog.addPlaylist("Evening news");
        catalog.addVideo(playlistId, "Video 1", pictures + "broken.png", media + "clip-320x180.webm");
        const navigator = createTemporaryObject(navigatorComponent, testCase);
        navigator.pushPage(Pages.detailsPlaylist, { playlistId: playlistId, title: "Evening news" });
        tryVerify(() => cells(navigator.currentItem).length === 1);
        const cell = cells(navigator.currentItem)[0];
        tryVerify(() => findChild(cell, "picture").cannotShow);
        tryVerify(() => findChild(cell, "cardCorner").visible);
        const frame = findChild(cell, "cardBox");
        const topLeft = frame.mapToItem(testCase, 0, 0);
        const image = grabImage(testCase);
        verify(Qt.colorEqual(image.pixel(Math.floor(topLeft.x), Math.floor(topLeft.y)), ColorConstants.white));
    }

    // A playable video's picture is dimmed by 12 %; a gone one's is greyed
    // under its title with the overlay.
    function test_thePictureIsDimmed() {
        const details = openDetails().currentItem;
        tryVerify(() => cells(details).length === 5);
        const cell = cells(details)[3];
        tryVerify(() => findChild(cell, "picture").showsPicture);
        const centre = findChild(cell, "cardBox").mapToItem(testCase, 100, 60);
        const seen = grabImage(testCase).pixel(Math.floor(centre.x), Math.floor(centre.y));
        // The fixture's red, #c62828, at 88 %.
        const dimmed = Qt.color("#ae2323");
        for (const channel of ["r", "g", "b"])
            fuzzyCompare(seen[channel], dimmed[channel], 2 / 255, seen);
        verify(!findChild(cell, "overlay").visible);
        // The picture comes with the card's rounded corners, so the card
        // draws no corners of its own over it, and they are still the
        // page's white.
        verify(!findChild(cell, "cardCorner").visible);
        const frame = findChild(cell, "cardBox");
        const topLeft = frame.mapToItem(testCase, 0, 0);
        const bottomRight = frame.mapToItem(testCase, frame.width, frame.height);
        const image = grabImage(testCase);
        const at = (x, y) => image.pixel(Math.floor(x), Math.floor(y));
        for (const corner of [at(topLeft.x, topLeft.y), at(bottomRight.x - 1, topLeft.y),
                              at(topLeft.x, bottomRight.y - 1), at(bottomRight.x - 1, bottomRight.y - 1)])
            verify(Qt.colorEqual(corner, ColorConstants.white), corner);
        const edge = at((topLeft.x + bottomRight.x) / 2, topLeft.y);
        for (const channel of ["r", "g", "b"])
            fuzzyCompare(edge[channel], dimmed[channel], 2 / 255, edge);
    }

    // Two columns up to a phone's width (two cards of 240); wider, as many
    // as keep a card no wider than 240, with no spacing and 5 : 6 cells.
    // The upload cards at the top take the same cells.
    function test_columnsFollowTheWidth_data() {
        return [
            { tag: "narrow phone", width: 320, columns: 2 },
            { tag: "phone", width: 480, columns: 2 },
            { tag: "just wider", width: 481, columns: 3 },
            { tag: "tablet", width: 800, columns: 4 },
            { tag: "1280 window", width: 1280, columns: 6 },
            { tag: "odd width", width: 1001, columns: 5 },
            { tag: "full HD", width: 1920, columns: 8 },
        ];
    }

    function test_columnsFollowTheWidth(data) {
        testCase.width = data.width;
        const details = openDetails(9).currentItem;
        catalog.sendVideo(playlistId, media + "clip-320x180.webm");
        const grid = findChild(details, "grid");
        tryVerify(() => cells(details).length === 9 && uploadCards(details).length === 1);
        compare(grid.width, data.width);
        const all = cells(details);
        const top = cell => cell.mapToItem(grid.contentItem, 0, 0).y;
        const firstRow = all.filter(cell => Math.abs(top(cell) - top(all[0])) < 0.5);
        compare(firstRow.length, data.columns);
        verify(grid.cellWidth <= 240, "card " + grid.cellWidth + " wide");
        verify(grid.cellWidth * data.columns <= data.width && grid.cellWidth * data.columns > data.width - 0.1,
               "cells of " + grid.cellWidth + " leave a gap");
        fuzzyCompare(grid.cellWidth / grid.cellHeight, 5 / 6, 0.001);
        for (let i = 1; i < firstRow.length; ++i)
            fuzzyCompare(firstRow[i].x - firstRow[i - 1].x, grid.cellWidth, 0.001);
        compare(uploadCards(details)[0].width, grid.cellWidth);
        compare(uploadCards(details)[0].height, grid.cellHeight);
    }

    // The first card in sight at the top of the grid.
    function topCard(details) {
        const grid = findChild(details, "grid");
        return cells(details).find(cell => cell.mapToItem(grid, 0, 0).y > -cell.height / 2);
    }

    // Another width lays the cards out in other rows; the one at the top
    // stays at the top.
    function test_anotherWidthKeepsTheTopCardInSight() {
        testCase.width = 800;
        const details = openDetails(40).currentItem;
        const grid = findChild(details, "grid");
        tryCompare(grid, "cardCount", 40);
        compare(grid.columns, 4);
        grid.positionViewAtIndex(5, ListView.Beginning);
        tryVerify(() => topCard(details)?.title === "Video 20", 5000, topCard(details)?.title);
        testCase.width = 1280;
        tryCompare(grid, "columns", 6);
        tryVerify(() => topCard(details)?.title === "Video 22", 5000, topCard(details)?.title);
        testCase.width = 800;
    }

    // Moves a held mouse from start to end (points in details) a few
    // pixels at a time, as a hand does.
    function dragMouse(details, start, end) {
        const steps = Math.max(1, Math.ceil(Math.hypot(end.x - start.x, end.y - start.y) / 3));
        for (let step = 1; step <= steps; ++step)
            mouseMove(details, start.x + (end.x - start.x) * step / steps, start.y + (end.y - start.y) * step / steps,
                      -1, Qt.LeftButton);
    }

    // Real mouse events: a press on a card, moves past the drag distance
    // and a release over another place. A bar shows where it will land.
    function test_aMouseDragMovesTheCard() {
        const navigator = openDetails();
        const details = navigator.currentItem;
        const grid = findChild(details, "grid");
        const indicator = findChild(details, "dropIndicator");
        compare(grid.columns, 4);
        const all = cells(details);
        const moved = all[0];
        // Read now: a card is a place in the grid, which shows another video
        // once this one has moved.
        const movedId = moved.id;
        const target = all[2];
        mousePress(moved, moved.width / 2, moved.height / 2);
        const start = moved.mapToItem(details, moved.width / 2, moved.height / 2);
        const end = target.mapToItem(details, target.width / 2, target.height / 2);
        dragMouse(details, start, end);
        tryVerify(() => indicator.visible);
        compare(grid.dragTo, 2);
        // To the right of the card whose place it takes.
        fuzzyCompare(indicator.x + indicator.width / 2, 3 * grid.cellWidth, 1);
        mouseRelease(details, end.x, end.y);
        verify(!indicator.visible);
        compare(catalog.requests[catalog.requests.length - 1], "moveVideo " + playlistId + " " + movedId + " 2");
        tryVerify(() => cellTitles(details).join() === "Video 4,Video 3,Video 5,Video 2,Video 1",
                  5000, cellTitles(details).join());
        // A drag is neither a tap nor a long press.
        compare(navigator.depth, 1);
        compare(openAlerts().length, 0);
        // And a press held still keeps asking whether to remove it.
        longPress(cells(details)[1]);
        compare(openAlerts().length, 1);
        keyClick(Qt.Key_Escape);
        tryVerify(() => openAlerts().length === 0);
    }

    // Held near the bottom edge, a dragged card scrolls the grid and lands
    // at a place that was out of sight.
    function test_aDragNearTheEdgeScrolls() {
        const details = openDetails(40).currentItem;
        const grid = findChild(details, "grid");
        const moved = cells(details)[0];
        const movedId = moved.id;
        const start = moved.mapToItem(details, moved.width / 2, moved.height / 2);
        mousePress(moved, moved.width / 2, moved.height / 2);
        const edge = grid.mapToItem(details, grid.width / 2, grid.height - 10);
        dragMouse(details, start, edge);
        tryVerify(() => grid.contentY > grid.height, 10000, "scrolled to " + grid.contentY);
        mouseMove(details, grid.width / 2 + 1, grid.height / 2, -1, Qt.LeftButton);
        const to = grid.dragTo;
        verify(to > 8, "lands at " + to);
        mouseRelease(details, grid.width / 2 + 1, grid.height / 2);
        compare(catalog.requests[catalog.requests.length - 1],
                "moveVideo " + playlistId + " " + movedId + " " + to);
    }

    // On a touch screen a drag on a card scrolls the grid and moves
    // nothing; a long press still asks whether to remove the card.
    function test_onATouchScreenADragScrolls() {
        const details = openDetails(40).currentItem;
        const grid = findChild(details, "grid");
        // Both pages first: rows arriving under a held finger take the
        // press away, which is not what this test is about.
        tryCompare(grid, "cardCount", 40);
        const card = cells(details)[2];
        const touch = touchEvent(details);
        touch.press(0, card, card.width / 2, card.height / 2).commit();
        tryVerify(() => openAlerts().length > 0);
        touch.release(0, card, card.width / 2, card.height / 2).commit();
        // Answered by its own button: how Escape reaches a question is
        // another test's.
        tryVerify(() => findChild(details, "removalQuestion")?.opened === true);
        mouseClick(findChild(openAlerts()[0], "dismissAction"));
        tryVerify(() => openAlerts().length === 0);
        const start = card.mapToItem(details, card.width / 2, card.height / 2);
        touch.press(0, details, start.x, start.y).commit();
        for (let step = 1; step <= 60; ++step)
            touch.move(0, details, start.x, start.y - step * 5).commit();
        touch.release(0, details, start.x, start.y - 300).commit();
        tryVerify(() => grid.contentY > 100, 5000, "scrolled to " + grid.contentY);
        compare(catalog.requests.filter(request => request.startsWith("moveVideo")), []);
    }

    // Ctrl+Shift+Left/Right moves the focused card a place; it keeps the
    // focus, and no place before the first is asked for.
    function test_theKeyboardMovesTheFocusedCard() {
        const details = openDetails(3).currentItem;
        const card = cells(details)[0];
        card.forceActiveFocus(Qt.TabFocusReason);
        keyClick(Qt.Key_Right, Qt.ControlModifier | Qt.ShiftModifier);
        tryVerify(() => cellTitles(details).join() === "Video 2,Video 3,Video 1", 5000, cellTitles(details).join());
        // The focus goes with the video to its new place.
        verify(cells(details)[1].activeFocus);
        compare(cells(details)[1].title, "Video 3");
        keyClick(Qt.Key_Left, Qt.ControlModifier | Qt.ShiftModifier);
        tryVerify(() => cellTitles(details).join() === "Video 3,Video 2,Video 1", 5000, cellTitles(details).join());
        const asked = catalog.requests.length;
        keyClick(Qt.Key_Left, Qt.ControlModifier | Qt.ShiftModifier);
        compare(catalog.requests.length, asked);
        // Without Shift the arrows only move the focus.
        keyClick(Qt.Key_Right, Qt.ControlModifier);
        compare(catalog.requests.length, asked);
    }

    // The focus stays with its video, not with the card that showed it:
    // the grid rebinds its cards in place when the playlist changes (and
    // reuses its rows as it scrolls), and Delete must never ask about
    // another video than the one focused.
    function test_theFocusStaysWithItsVideoWhenTheCardsChange() {
        const details = openDetails(3).currentItem;
        const entryId = cells(details)[0].id;
        cells(details)[0].forceActiveFocus(Qt.TabFocusReason);
        // A video added meanwhile comes first, into the card that showed "Video 3".
        catalog.addVideo(playlistId, "Video 4");
        tryVerify(() => cellTitles(details).join() === "Video 4,Video 3,Video 2,Video 1", 5000, cellTitles(details).join());
        tryVerify(() => cells(details).some(cell => cell.id === entryId && cell.activeFocus));
        keyClick(Qt.Key_Delete);
        tryVerify(() => openAlerts().length === 1);
        mouseClick(findChild(openAlerts()[0], "confirmAction"));
        tryVerify(() => openAlerts().length === 0);
        compare(catalog.requests, ["removeVideo " + playlistId + " " + entryId]);
    }

    // A move the catalog refuses puts the card back and says why.
    function test_aRefusedMoveGoesBackAndSaysWhy() {
        const details = openDetails(3).currentItem;
        catalog.holdChanges = true;
        catalog.refuseNext("Cannot manage video playlist of another user (HTTP status 403)");
        const card = cells(details)[0];
        card.forceActiveFocus(Qt.TabFocusReason);
        keyClick(Qt.Key_Right, Qt.ControlModifier | Qt.ShiftModifier);
        // Shown at its new place while the answer is awaited…
        tryVerify(() => cellTitles(details).join() === "Video 2,Video 3,Video 1", 5000, cellTitles(details).join());
        catalog.answerHeld();
        // …and back at its old one once it is refused, the focus with it.
        tryVerify(() => cellTitles(details).join() === "Video 3,Video 2,Video 1", 5000, cellTitles(details).join());
        tryVerify(() => cells(details)[0].activeFocus);
        tryCompare(notices, "count", 1);
        compare(notices.signalArguments[0][0],
                "Could not move Video 3: Cannot manage video playlist of another user (HTTP status 403)");
    }

    function test_titleIsShownAsGiven() {
        const details = openDetails(1, "Morning show").currentItem;
        compare(findChild(details.header, "title").text, "Morning show");
    }

    function test_aTapPlaysTheVideoWithoutSend() {
        const navigator = openDetails();
        mouseClick(cells(navigator.currentItem)[1]);
        tryCompare(navigator, "depth", 2);
        tryCompare(navigator, "busy", false);
        verify(navigator.currentItem instanceof SelectedVideo);
        compare(String(navigator.currentItem.file), media + "clip-320x180.webm");
        verify(!findChild(navigator.currentItem, "sendButton").visible);
    }

    function test_yesRemovesTheVideoAndClosesTheQuestion_data() {
        return [
            { tag: "removed", fail: "", left: ["Video 5", "Video 3", "Video 2", "Video 1"] },
            { tag: "failed", fail: "The disk is full.", left: ["Video 5", "Video 4", "Video 3", "Video 2", "Video 1"] },
        ];
    }

    function test_yesRemovesTheVideoAndClosesTheQuestion(data) {
        const navigator = openDetails();
        const details = navigator.currentItem;
        tryVerify(() => cells(details).length === 5);
        if (data.fail)
            catalog.failNext(data.fail);
        const cell = cells(details)[1];
        const entryId = cell.id;
        longPress(cell);
        compare(navigator.depth, 1);
        const alert = openAlerts()[0];
        compare(findChild(alert, "alertMessage").text, "Are you sure you want to remove video from playlist?");
        mouseClick(findChild(alert, "confirmAction"));
        tryVerify(() => openAlerts().length === 0);
        compare(catalog.requests, ["removeVideo " + playlistId + " " + entryId]);
        tryVerify(() => JSON.stringify(cellTitles(details)) === JSON.stringify(data.left), 5000,
                  "cards left: " + cellTitles(details));
        if (data.fail) {
            tryCompare(notices, "count", 1);
            compare(notices.signalArguments[0][0], "Could not remove Video 4: The disk is full.");
        } else {
            compare(notices.count, 0);
        }
    }

    // A video the playlist still lists but nobody can watch any more is a
    // greyed card that names it, plays nothing and can be removed.
    function test_anUnavailableVideoIsGreyedAndRemovable() {
        const navigator = openDetails(1);
        const details = navigator.currentItem;
        catalog.addUnavailableVideo(playlistId, "Deleted video");
        tryVerify(() => cells(details).length === 2);
        const cell = cells(details)[0];
        compare(cell.title, "Deleted video");
        compare(cell.contentItem.opacity, 0.4);
        compare(findChild(cell, "overlay").color, Qt.rgba(0, 0, 0, 0.12));
        verify(findChild(cell, "overlay").visible);
        verify(findChild(cell, "unavailableTitle").visible);
        verify(!findChild(cell, "playIcon").visible);
        compare(cells(details)[1].contentItem.opacity, 1);
        mouseClick(cell);
        compare(navigator.depth, 1);
        const entryId = cell.id;
        longPress(cell);
        mouseClick(findChild(openAlerts()[0], "confirmAction"));
        compare(catalog.requests, ["removeVideo " + playlistId + " " + entryId]);
        tryVerify(() => cells(details).length === 1);
    }

    function test_cancelRemovesNothing() {
        const navigator = openDetails();
        longPress(cells(navigator.currentItem)[2]);
        mouseClick(findChild(openAlerts()[0], "dismissAction"));
        tryVerify(() => openAlerts().length === 0);
        compare(catalog.requests, []);
        compare(cells(navigator.currentItem).length, 5);
    }

    function test_anEmptyPlaylistSaysSoAndPointsAtTheAddButton() {
        const details = openDetails(0).currentItem;
        const empty = findChild(details, "emptyState");
        tryVerify(() => empty.visible);
        compare(findChild(empty, "emptyMessage").text, "No videos yet");
        verify(findChild(empty, "emptyHint").text.indexOf("add button") >= 0);
        // An upload on its way in is content too.
        const job = catalog.sendVideo(playlistId, media + "clip-320x180.webm");
        tryVerify(() => uploadCards(details).length === 1);
        tryVerify(() => !empty.visible);
        catalog.endUpload(job, UploadJob.Done);
        tryVerify(() => cells(details).length === 1);
        verify(!empty.visible);
    }

    function test_theGridLoadsMoreAsItScrolls() {
        const details = openDetails(45).currentItem;
        const grid = findChild(details, "grid");
        verify(grid.cardCount < 45);
        tryVerify(() => {
            grid.positionViewAtEnd();
            return grid.cardCount === 45;
        }, 10000, "cards loaded: " + grid.cardCount);
    }

    // Uploads into this playlist come first, with their progress, and
    // become the video's card when done; a failed one says why until it
    // is dismissed.
    function test_uploadsShowFirstUntilTheyAreOver() {
        const navigator = openDetails(1);
        const details = navigator.currentItem;
        const other = catalog.addPlaylist("Other");
        const elsewhere = catalog.sendVideo(other, media + "clip-with-sound-240x320.webm");
        const running = catalog.sendVideo(playlistId, media + "clip-320x180.webm");
        const failing = catalog.sendVideo(playlistId, media + "not-a-video.mp4");
        const cancelled = catalog.sendVideo(playlistId, media + "sound-only.ogg");
        tryVerify(() => uploadCards(details).length === 3);
        compare(uploadCards(details).map(card => findChild(card, "uploadTitle").text),
                ["clip-320x180", "not-a-video", "sound-only"]);
        // The cards come before the videos, and are in sight.
        const grid = findChild(details, "grid");
        const card = uploadCards(details)[0];
        tryVerify(() => cells(details)[0].mapToItem(grid, 0, 0).y >= card.mapToItem(grid, 0, card.height).y - 0.5,
                  5000, "first video at " + cells(details)[0].mapToItem(grid, 0, 0).y + ", card ends at "
                  + card.mapToItem(grid, 0, card.height).y);
        tryVerify(() => card.mapToItem(grid, 0, 0).y >= 0, 5000, "card at " + card.mapToItem(grid, 0, 0).y);

        catalog.moveUpload(running, 50, 200);
        compare(findChild(uploadCards(details)[0], "progressRing").progress, 0.25);
        // A job that waits says why, without failing.
        const note = findChild(uploadCards(details)[0], "uploadNote");
        verify(!note.visible);
        catalog.noteUpload(running, "Waiting for the server");
        compare(note.text, "Waiting for the server");
        verify(note.visible);
        verify(findChild(uploadCards(details)[0], "progressRing").visible);

        mouseClick(findChild(uploadCards(details)[2], "cancelUpload"));
        compare(cancelled.state, UploadJob.Cancelled);
        tryVerify(() => uploadCards(details).length === 2);

        catalog.endUpload(failing, UploadJob.Failed, "The player cannot open this file.");
        const failedCard = uploadCards(details)[1];
        compare(findChild(failedCard, "uploadProblem").text, "The player cannot open this file.");
        verify(!findChild(failedCard, "progressRing").visible);

        catalog.endUpload(running, UploadJob.Done);
        tryVerify(() => uploadCards(details).length === 1);
        tryVerify(() => cellTitles(details)[0] === "clip-320x180");

        const uploads = catalog.uploads;
        const before = uploads.count;
        mouseClick(findChild(uploadCards(details)[0], "dismissUpload"));
        tryVerify(() => uploadCards(details).length === 0);
        compare(uploads.count, before - 1);
        compare(elsewhere.state, UploadJob.Queued);
    }

    // Files dragged from the desktop, as a file manager's drag brings them.
    function dragOver(item, urls) {
        const centre = item.mapToItem(null, item.width / 2, item.height / 2);
        FileDrag.hover(testCase.Window.window, centre, urls);
    }

    // Files a user chose together, each named "name" (4 KiB, which the
    // checks before a send take), "kind:name" for TestServices.hostileFile,
    // or an address off this computer.
    function chosenFiles(files) {
        return files.map(file => {
            if (file.startsWith("https:"))
                return file;
            const [kind, name] = file.includes(":") ? file.split(":") : ["filled", file];
            const url = TestServices.hostileFile(kind, name);
            verify(String(url) !== "", "could not make " + file);
            return url;
        });
    }

    // What files chosen together sent: their names, in order, each one
    // sent to this playlist by its local path; and the one notice there is
    // when some were left out, which begins with leftOut and holds every
    // one of refused.
    function compareSent(data) {
        const sent = catalog.requests.filter(request => request.startsWith("send "));
        compare(sent.map(request => request.split("/").pop()), data.sent);
        for (const request of sent)
            verify(request.startsWith("send " + playlistId + " /"), request);
        if (data.refused.length === 0) {
            compare(notices.count, 0);
            return;
        }
        compare(notices.count, 1);
        const notice = notices.signalArguments[0][0];
        verify(notice.startsWith(data.leftOut + ": "), notice);
        for (const reason of data.refused)
            verify(notice.includes(reason), notice + " lacks " + reason);
    }

    // What a drop brings: the videos the picker would offer go to this
    // playlist, one upload each; everything else is named in one notice
    // with why, and the rest goes ahead.
    function test_droppedVideosAreSentAndTheRestNamed_data() {
        return [
            { tag: "one video", files: ["video.webm"], sent: ["video.webm"], refused: [] },
            { tag: "videos of any case", files: ["a.MP4", "b.mkv"], sent: ["a.MP4", "b.mkv"], refused: [] },
            { tag: "a text among videos", files: ["a.webm", "notes.txt", "b.mov"], sent: ["a.webm", "b.mov"],
              leftOut: "1 file was left out", refused: ["notes.txt is not a video"] },
            { tag: "a picture only", files: ["cover.png"], sent: [], leftOut: "1 file was left out",
              refused: ["cover.png is not a video"] },
            { tag: "missing", files: ["missing:gone.mp4"], sent: [], leftOut: "1 file was left out",
              refused: ["gone.mp4 does not exist"] },
            { tag: "empty", files: ["empty:blank.mp4"], sent: [], leftOut: "1 file was left out",
              refused: ["blank.mp4 is empty"] },
            { tag: "a folder", files: ["folder:clips.mp4"], sent: [], leftOut: "1 file was left out",
              refused: ["clips.mp4 is not a regular file"] },
            { tag: "not on this computer", files: ["https://example.org/clip.mp4"], sent: [],
              leftOut: "1 file was left out", refused: ["https://example.org/clip.mp4 is not a file on this computer"] },
        ];
    }

    function test_droppedVideosAreSentAndTheRestNamed(data) {
        const details = openDetails(1).currentItem;
        dragOver(details, chosenFiles(data.files));
        verify(FileDrag.drop(testCase.Window.window));
        compareSent(data);
    }

    // Several files picked at once skip the preview and go as a drop does;
    // the picker was asked to let the user choose several.
    function test_severalPickedVideosAreSentAndTheRestNamed_data() {
        return [
            { tag: "all good", files: ["a.webm", "b.MKV", "c.mp4"], sent: ["a.webm", "b.MKV", "c.mp4"], refused: [] },
            { tag: "some not videos", files: ["a.webm", "notes.txt", "b.mov", "cover.png"], sent: ["a.webm", "b.mov"],
              leftOut: "2 files were left out", refused: ["notes.txt is not a video; cover.png is not a video."] },
            { tag: "unreadable, missing or empty", files: ["a.webm", "unreadable:locked.mp4", "missing:gone.avi",
                                                           "empty:blank.mkv", "b.mpg"],
              sent: ["a.webm", "b.mpg"], leftOut: "3 files were left out",
              refused: ["locked.mp4 does not exist", "gone.avi does not exist", "blank.mkv is empty."] },
            { tag: "all bad", files: ["notes.txt", "missing:gone.mp4"], sent: [], leftOut: "2 files were left out",
              refused: ["notes.txt is not a video; gone.mp4 does not exist."] },
        ];
    }

    function test_severalPickedVideosAreSentAndTheRestNamed(data) {
        const navigator = openDetails(1);
        picker.nextFiles = chosenFiles(data.files);
        mouseClick(findChild(navigator.currentItem, "addVideoButton"));
        tryCompare(picker, "answered", 1);
        compare(picker.lastCount, PickerService.SeveralFiles);
        compare(navigator.depth, 1);
        compareSent(data);
        const cards = uploadCards(navigator.currentItem);
        compare(cards.length, data.sent.length);
    }

    // The screen lights up only while a drag holds a video it can send.
    function test_aDragOfAVideoLightsTheScreenUp() {
        const details = openDetails(1).currentItem;
        const highlight = findChild(details, "dropHighlight");
        const video = TestServices.hostileFile("filled", "clip.webm");
        const text = TestServices.hostileFile("empty", "notes.txt");
        verify(!highlight.visible);
        dragOver(details, [text]);
        verify(!highlight.visible);
        FileDrag.leave(testCase.Window.window);
        dragOver(details, [text, video]);
        verify(highlight.visible);
        FileDrag.leave(testCase.Window.window);
        verify(!highlight.visible);
        compare(catalog.requests, []);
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

    // One file, whichever way the dialog answers with it, opens its preview
    // and sends nothing until the preview's Send, even one the checks of
    // several would leave out: the preview says what it cannot play.
    function test_onePickedFileOpensItsPreviewAndSendsNothing_data() {
        return [
            { tag: "as the one file", files: [], file: "clip-320x180.webm" },
            { tag: "as the one of several", files: ["clip-320x180.webm"], file: "clip-320x180.webm" },
            { tag: "a text", files: ["notes.txt"], file: "notes.txt" },
        ];
    }

    function test_onePickedFileOpensItsPreviewAndSendsNothing(data) {
        const navigator = openDetails();
        const file = data.file.endsWith(".webm") ? media + data.file : TestServices.hostileFile("filled", data.file);
        if (data.files.length > 0)
            picker.nextFiles = [file];
        else
            picker.nextFile = file;
        if (!data.file.endsWith(".webm"))
            ignoreWarning(/The video player cannot open .*notes\.txt/);
        mouseClick(findChild(navigator.currentItem, "addVideoButton"));
        tryCompare(navigator, "depth", 2);
        tryCompare(navigator, "busy", false);
        compare(String(navigator.currentItem.file), String(file));
        compare(navigator.currentItem.playlistId, playlistId);
        compare(catalog.requests, []);
        compare(notices.count, 0);
        if (data.file.endsWith(".webm")) {
            const send = findChild(navigator.currentItem, "sendButton");
            tryCompare(send, "enabled", true, 10000);
            mouseClick(send);
            tryCompare(navigator, "depth", 1);
            compare(catalog.requests.length, 1);
            compare(catalog.requests[0], "send " + playlistId + " " + file);
        } else {
            tryVerify(() => navigator.currentItem.player.error !== MediaPlayer.NoError, 10000);
            verify(!findChild(navigator.currentItem, "sendButton").enabled);
        }
    }

    function test_pickedVideoOpensItsPreviewAndBackReturnsToTheGrid() {
        const navigator = openDetails();
        const details = navigator.currentItem;
        picker.nextFile = media + "clip-320x180.webm";
        mouseClick(findChild(details, "addVideoButton"));
        tryCompare(navigator, "depth", 2);
        tryCompare(navigator, "busy", false);
        compare(String(navigator.currentItem.file), media + "clip-320x180.webm");
        // Opened to be sent to this playlist.
        compare(navigator.currentItem.playlistId, playlistId);
        verify(findChild(navigator.currentItem, "sendButton").visible);
        compare(String(details.videoFile), media + "clip-320x180.webm");

        navigator.back();
        tryCompare(navigator, "depth", 1);
        tryCompare(navigator, "busy", false);
        compare(cells(details).length, 5);
        compare(catalog.requests, []);

        picker.nextFile = media + "clip-with-sound-240x320.webm";
        mouseClick(findChild(details, "addVideoButton"));
        tryCompare(navigator, "depth", 2);
        compare(String(navigator.currentItem.file), media + "clip-with-sound-240x320.webm");
    }
}
