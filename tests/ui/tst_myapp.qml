import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtTest
import Quorvell
import QuorvellTest

// Runs with a dark Material preference and a German system locale in the
// environment (see tests/CMakeLists.txt): the root must stay light and en_US.
TestCase {
    id: testCase
    name: "MyApp"
    when: windowShown
    visible: true

    Component {
        id: appComponent
        MyApp {}
    }

    function createApp() {
        const app = createTemporaryObject(appComponent, testCase);
        verify(app);
        tryVerify(() => app.active || app.visible);
        return app;
    }

    function test_lightThemeWhateverTheSystemPrefers() {
        const app = createApp();
        compare(app.Material.theme, Material.Light);
        // Material's light window background is near white (dark is #303030).
        verify(app.color.hslLightness > 0.95, app.color);
    }

    function test_englishUnitedStatesWhateverTheSystemLocale() {
        const app = createApp();
        compare(Qt.locale().name, "en_US");
        compare(app.locale.name, "en_US");
        compare(Number(1234.5).toLocaleString(Qt.locale(), "f", 1), "1,234.5");
    }

    function test_settings() {
        const app = createApp();
        compare(app.title, "");
        compare(app.font.family, "Poppins");
        compare(app.navigator.depth, 1);
        verify(app.navigator.currentItem instanceof SplashPage);
        verify(AuthController);
    }

    function test_sizerFollowsTheWindow() {
        const app = createApp();
        const sizer = findChild(app, "sizer");
        const page = app.navigator.currentItem;
        app.width = 900;
        app.height = 600;
        tryCompare(sizer, "windowSize", Qt.size(900, 600));
        compare(sizer.orientation, Qt.LandscapeOrientation);
        compare(sizer.deviceKind, "desktop");
        app.width = 400;
        app.height = 700;
        tryCompare(sizer, "orientation", Qt.PortraitOrientation);
        // Re-laid out, not rebuilt: the same page with the new size.
        verify(app.navigator.currentItem === page);
        compare(page.width, 400);
    }

    // The offscreen screen (800 x 600) is smaller than the 1280 x 800 the
    // window opens at on a large one, and than the size it was left at.
    function test_opensWithinTheScreen() {
        const first = createApp();
        first.width = 1500;
        first.height = 1000;
        tryCompare(first, "width", 1500);
        first.close();
        const app = createApp();
        verify(app.screen.width < 1280 || app.screen.height < 800, `${app.screen.width} x ${app.screen.height}`);
        verify(app.x >= app.screen.virtualX && app.y >= app.screen.virtualY, `${app.x}, ${app.y}`);
        verify(app.x + app.width <= app.screen.virtualX + app.screen.width, `${app.x} + ${app.width}`);
        verify(app.y + app.height <= app.screen.virtualY + app.screen.height, `${app.y} + ${app.height}`);
    }

    function test_closedWindowReopensWhereItWasLeft() {
        const first = createApp();
        first.x = 30;
        first.y = 40;
        first.width = 500;
        first.height = 400;
        tryCompare(first, "width", 500);
        first.close();
        const next = createApp();
        compare(Qt.rect(next.x, next.y, next.width, next.height), Qt.rect(30, 40, 500, 400));
    }

    // The app as it is, but for the last step of leaving, which would end
    // the test run: it is counted instead.
    Component {
        id: countedQuitComponent
        MyApp {
            property int quits: 0
            function quitNow(): void {
                quits += 1;
            }
        }
    }

    function uploadsQuestions(app) {
        const overlay = app.Overlay.overlay;
        const found = [];
        for (let i = 0; i < overlay.children.length; ++i) {
            const title = findChild(overlay.children[i], "exitTitle");
            if (title && title.text === "Uploads are still running. Quit anyway?")
                found.push(overlay.children[i]);
        }
        return found;
    }

    function answerUploadsQuestion(app, action) {
        tryVerify(() => uploadsQuestions(app).length === 1);
        const question = findChild(app.contentItem, "uploadsQuestion");
        tryVerify(() => question.opened);
        mouseClick(findChild(uploadsQuestions(app)[0], action));
        tryVerify(() => uploadsQuestions(app).length === 0);
    }

    function test_leavingWithUploadsUnderWayAsksFirst_data() {
        return [
            { tag: "the back action past the first page", leave: app => app.navigator.exitRequested() },
            { tag: "the window's close control", leave: app => app.close() },
        ];
    }

    function test_leavingWithUploadsUnderWayAsksFirst(data) {
        const catalog = TestServices.useFakeCatalog();
        const app = createTemporaryObject(countedQuitComponent, testCase);
        tryVerify(() => app.visible);
        const playlist = catalog.addPlaylist("Morning");
        const running = catalog.sendVideo(playlist, "/nowhere/running.mp4");
        catalog.moveUpload(running, 1, 10);
        catalog.sendVideo(playlist, "/nowhere/waiting.mp4");

        data.leave(app);
        answerUploadsQuestion(app, "dismissAction");
        verify(app.visible);
        compare(app.quits, 0);
        compare(running.state, UploadJob.Running);

        data.leave(app);
        answerUploadsQuestion(app, "confirmAction");
        compare(app.quits, 1);
        // Asked once, answered once: leaving goes on without asking again.
        app.close();
        tryVerify(() => !app.visible);
        compare(uploadsQuestions(app).length, 0);
    }

    // With nothing running or waiting (finished jobs do not count), the app
    // leaves at once.
    function test_leavingWithoutUploadsUnderWayAsksNothing() {
        const catalog = TestServices.useFakeCatalog();
        const app = createTemporaryObject(countedQuitComponent, testCase);
        tryVerify(() => app.visible);
        const playlist = catalog.addPlaylist("Morning");
        catalog.endUpload(catalog.sendVideo(playlist, "/nowhere/done.mp4"), UploadJob.Done);
        catalog.endUpload(catalog.sendVideo(playlist, "/nowhere/failed.mp4"), UploadJob.Failed, "No.");

        app.navigator.exitRequested();
        compare(app.quits, 1);
        app.close();
        tryVerify(() => !app.visible);
        compare(uploadsQuestions(app).length, 0);
    }
}
