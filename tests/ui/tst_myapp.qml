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
}
