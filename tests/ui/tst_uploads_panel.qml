import QtQuick
import QtQuick.Controls
import QtTest
import Quorvell
import QuorvellTest

// The uploads' button of the app bar and the panel it opens, over the fake
// catalog: every job of every playlist, whatever its state.
TestCase {
    id: testCase
    name: "UploadsPanel"
    when: windowShown
    visible: true
    width: 900
    height: 700

    property FakeCatalogService catalog
    property real morning
    property real evening

    Component {
        id: barComponent
        PageAppBar {
            width: testCase.width
            title: "Playlists"
        }
    }

    function init() {
        catalog = TestServices.useFakeCatalog();
        morning = catalog.addPlaylist("Morning");
        evening = catalog.addPlaylist("Evening");
    }

    function cleanup() {
        testCase.width = 900;
    }

    Component {
        id: homeComponent
        Home {
            width: testCase.width
            height: testCase.height
        }
    }

    // The button of a screen's app bar, or of the dashboard's header.
    function button(host) {
        const screen = createTemporaryObject(host === "home" ? homeComponent : barComponent, testCase);
        return findChild(screen, "uploadsButton");
    }

    function openPanel(uploadsButton) {
        mouseClick(uploadsButton);
        const panel = uploadsButton.panel;
        verify(panel);
        tryVerify(() => panel.opened);
        return panel;
    }

    function rows(panel) {
        const list = findChild(panel.contentItem, "uploadList");
        list.forceLayout();
        const found = [];
        for (let i = 0; i < list.contentItem.children.length; ++i) {
            const row = list.contentItem.children[i];
            if (row.objectName === "uploadRow")
                found.push(row);
        }
        return found.sort((a, b) => a.y - b.y);
    }

    function rowOf(panel, job) {
        return rows(panel).find(row => row.job === job);
    }

    // Hidden with no job at all; with some, how many run and wait, inside a
    // ring of their progress by bytes; once none is left, a sign of how they
    // ended, until they are cleared.
    function test_buttonShowsWhileThereAreJobsWithTheirCounts_data() {
        return [{ tag: "app bar", host: "bar" }, { tag: "dashboard", host: "home" }];
    }

    function test_buttonShowsWhileThereAreJobsWithTheirCounts(data) {
        const uploadsButton = button(data.host);
        verify(!uploadsButton.visible);

        const first = catalog.sendVideo(morning, "/nowhere/first.mp4");
        const second = catalog.sendVideo(evening, "/nowhere/second.mp4");
        const third = catalog.sendVideo(evening, "/nowhere/third.mp4");
        verify(uploadsButton.visible);
        compare(findChild(uploadsButton, "uploadsCount").text, "3");
        compare(uploadsButton.Accessible.name, "Uploads: 0 running, 3 waiting, 0% sent");
        compare(uploadsButton.ToolTip.text, uploadsButton.Accessible.name);

        catalog.moveUpload(first, 50, 100);
        catalog.moveUpload(second, 100, 300);
        compare(uploadsButton.Accessible.name, "Uploads: 2 running, 1 waiting, 37% sent");
        compare(findChild(uploadsButton, "uploadsRing").progress, 150 / 400);

        catalog.endUpload(first, UploadJob.Done);
        compare(findChild(uploadsButton, "uploadsCount").text, "2");
        catalog.endUpload(second, UploadJob.Failed, "The server refused it.");
        third.cancel();
        verify(uploadsButton.visible);
        verify(!findChild(uploadsButton, "uploadsCount").visible);
        verify(!findChild(uploadsButton, "uploadsRing").visible);
        compare(findChild(uploadsButton, "uploadsOverIcon").name, "error");
        compare(uploadsButton.Accessible.name, "Uploads: finished, 1 failed");

        catalog.uploads.clearFinished();
        verify(!uploadsButton.visible);
    }

    // Tab reaches the button and Space opens the panel; the back action
    // puts it away.
    function test_keyboardOpensAndClosesThePanel() {
        const uploadsButton = button();
        catalog.sendVideo(morning, "/nowhere/clip.mp4");
        const back = findChild(uploadsButton.parent.parent.parent, "backControl");
        back.forceActiveFocus(Qt.TabFocusReason);
        keyClick(Qt.Key_Tab);
        verify(uploadsButton.activeFocus);
        keyClick(Qt.Key_Space);
        const panel = uploadsButton.panel;
        verify(panel);
        tryVerify(() => panel.opened);
        keyClick(Qt.Key_Escape);
        tryVerify(() => uploadsButton.panel === null);
    }

    // Every job of every playlist, oldest first, each with its file,
    // playlist, bytes, state and reason, and the action that fits.
    function test_panelListsEveryJobInItsState() {
        const uploadsButton = button();
        const waiting = catalog.sendVideo(morning, "/nowhere/waiting.mp4");
        const running = catalog.sendVideo(evening, "/nowhere/running.webm");
        const done = catalog.sendVideo(morning, "/nowhere/done.mp4");
        const failed = catalog.sendVideo(evening, "/nowhere/failed.mp4");
        const cancelled = catalog.sendVideo(morning, "/nowhere/cancelled.mp4");
        const unknown = catalog.sendVideo(99, "/nowhere/elsewhere.mp4");
        catalog.moveUpload(running, 2500000, 10000000);
        catalog.noteUpload(running, "Waiting for the server");
        catalog.moveUpload(done, 10, 10);
        catalog.endUpload(done, UploadJob.Done);
        catalog.endUpload(failed, UploadJob.Failed, "The player cannot open this file.");
        cancelled.cancel();

        const panel = openPanel(uploadsButton);
        const cases = [
            { job: waiting, file: "waiting.mp4", playlist: "to Morning", state: "Waiting", bytes: "",
              action: "cancelUpload", bar: true },
            { job: running, file: "running.webm", playlist: "to Evening",
              state: "Sending: Waiting for the server", bytes: "2.5 MB of 10.0 MB", action: "cancelUpload",
              bar: true },
            { job: done, file: "done.mp4", playlist: "to Morning", state: "Done", bytes: null, action: null,
              bar: false },
            { job: failed, file: "failed.mp4", playlist: "to Evening",
              state: "Failed: The player cannot open this file.", bytes: "", action: "retryUpload", bar: false },
            { job: cancelled, file: "cancelled.mp4", playlist: "to Morning", state: "Cancelled: Cancelled.",
              bytes: "", action: null, bar: false },
            // Not found (yet): named by its id.
            { job: unknown, file: "elsewhere.mp4", playlist: "to playlist 99", state: "Waiting", bytes: "",
              action: "cancelUpload", bar: true },
        ];
        tryVerify(() => rows(panel).length === cases.length);
        const shown = rows(panel);
        for (let i = 0; i < cases.length; ++i) {
            const expected = cases[i];
            const row = shown[i];
            const what = expected.file;
            verify(row.job === expected.job, what);
            compare(findChild(row, "fileName").text, expected.file, what);
            compare(findChild(row, "playlistTitle").text, expected.playlist, what);
            compare(findChild(row, "state").text, expected.state, what);
            compare(findChild(row, "progressBar").visible, expected.bar, what);
            const bytes = findChild(row, "bytes");
            if (expected.bytes === null || expected.bytes === "")
                verify(!bytes.visible, what);
            else
                compare(bytes.text, expected.bytes, what);
            const action = findChild(row, "cancelUpload") ?? findChild(row, "retryUpload");
            compare(action.visible ? action.objectName : null, expected.action, what);
        }
        compare(findChild(shown[1], "progressBar").value, 0.25);
    }

    // Cancel stops a job that waits at once and asks a running one to stop;
    // Retry queues a failed job's file again, last, in its place.
    function test_cancelAndRetry() {
        const uploadsButton = button();
        const running = catalog.sendVideo(morning, "/nowhere/running.mp4");
        const waiting = catalog.sendVideo(evening, "/nowhere/waiting.mp4");
        const failed = catalog.sendVideo(evening, "/nowhere/failed.mp4");
        catalog.moveUpload(running, 1, 10);
        catalog.endUpload(failed, UploadJob.Failed, "No answer from the server.");
        const panel = openPanel(uploadsButton);
        tryVerify(() => rows(panel).length === 3);

        const stopAsked = createTemporaryObject(spyComponent, testCase, { target: running });
        mouseClick(findChild(rowOf(panel, running), "cancelUpload"));
        compare(stopAsked.count, 1);
        mouseClick(findChild(rowOf(panel, waiting), "cancelUpload"));
        compare(waiting.state, UploadJob.Cancelled);
        tryVerify(() => !findChild(rowOf(panel, waiting), "cancelUpload").visible);

        const sent = catalog.requests.length;
        mouseClick(findChild(rowOf(panel, failed), "retryUpload"));
        compare(catalog.requests.slice(sent), [`send ${evening} /nowhere/failed.mp4`]);
        tryVerify(() => rows(panel).length === 3);
        const again = rows(panel)[2].job;
        verify(again !== failed);
        compare(again.state, UploadJob.Queued);
        compare(again.playlistTitle, "Evening");
        compare(findChild(rows(panel)[2], "fileName").text, "failed.mp4");
        verify(!rows(panel).some(row => row.job === failed));
        // Only a failed job is sent again.
        compare(catalog.retryUpload(waiting), null);
        compare(catalog.requests.length, sent + 1);
    }

    Component {
        id: spyComponent
        SignalSpy {
            signalName: "cancelRequested"
        }
    }

    // "Clear finished" drops the jobs that are over and keeps the others;
    // with none over, there is nothing to clear.
    function test_clearFinished() {
        const uploadsButton = button();
        const running = catalog.sendVideo(morning, "/nowhere/running.mp4");
        const panel = openPanel(uploadsButton);
        const clear = findChild(panel.contentItem, "clearFinished");
        verify(!clear.enabled);
        const done = catalog.sendVideo(morning, "/nowhere/done.mp4");
        const failed = catalog.sendVideo(evening, "/nowhere/failed.mp4");
        const waiting = catalog.sendVideo(evening, "/nowhere/waiting.mp4");
        catalog.moveUpload(running, 1, 10);
        catalog.endUpload(done, UploadJob.Done);
        catalog.endUpload(failed, UploadJob.Failed, "No.");
        verify(clear.enabled);
        tryVerify(() => rows(panel).length === 4);
        mouseClick(clear);
        tryVerify(() => rows(panel).length === 2);
        compare(rows(panel).map(row => row.job), [running, waiting]);
        verify(!clear.enabled);
        verify(uploadsButton.visible);
    }

    function test_panelFillsAPhoneWindowAndIsASideSheetOnAWideOne_data() {
        return [
            { tag: "phone", width: 360, panelWidth: 360 },
            { tag: "desktop", width: 900, panelWidth: 400 },
        ];
    }

    function test_panelFillsAPhoneWindowAndIsASideSheetOnAWideOne(data) {
        testCase.width = data.width;
        tryCompare(testCase.Window.window, "width", data.width);
        const uploadsButton = button();
        catalog.sendVideo(morning, "/nowhere/clip.mp4");
        const panel = openPanel(uploadsButton);
        compare(panel.width, data.panelWidth);
        compare(panel.height, testCase.height);
        // At the window's end edge.
        compare(panel.x + panel.width, data.width);
    }
}
