import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtTest
import Quorvell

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
}
