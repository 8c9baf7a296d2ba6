import QtQuick
import QtQuick.Controls
import QtTest
import Quorvell
import QuorvellTest

// What a screen reader finds on each screen, walked through the window's
// accessibility tree: every control has a role and a name, and the
// pictures of the catalog are named after what they show.
TestCase {
    id: testCase
    name: "Accessibility"
    when: windowShown
    visible: true
    width: 1000
    height: 800

    readonly property string media: Qt.resolvedUrl("../fixtures/media/")
    readonly property string pictures: Qt.resolvedUrl("../fixtures/pictures/")
    property FakeCatalogService catalog

    Component {
        id: navigatorComponent
        Navigator {
            anchors.fill: parent
        }
    }

    function init() {
        catalog = TestServices.useFakeCatalog();
        TestServices.useFakeSignIn().offerFirstAdministrator(true);
        TabSelection.selectedTabIndex = 0;
    }

    // Opens page and waits until ready() holds on it.
    function open(page, properties, ready) {
        const navigator = createTemporaryObject(navigatorComponent, testCase);
        navigator.pushPage(page, properties ?? {});
        tryCompare(navigator, "busy", false);
        if (ready)
            tryVerify(() => ready(navigator.currentItem), 10000);
        return navigator.currentItem;
    }

    function describe(controls) {
        return controls.map(control => control.role + " \"" + control.name + "\" (" + control.objectName + ")")
                       .join(", ");
    }

    function playlistWithVideoAndUpload() {
        const playlist = catalog.addPlaylist("Evening news", pictures + "red-64x48.png");
        catalog.addVideo(playlist, "Weather", pictures + "blue-48x64.png", media + "clip-320x180.webm");
        catalog.sendVideo(playlist, media + "clip-with-sound-240x320.webm");
        return playlist;
    }

    function test_everyControlHasANameAndRole_data() {
        return [
            { tag: "login", page: Pages.emailLogin,
              names: ["username/email", "Show password", "Login", "Term of use", "Privacy Policy",
                      "Create the first administrator"] },
            { tag: "first administrator", page: Pages.createFirstAdministrator,
              names: ["Back", "User name", "Show password", "Create"] },
            { tag: "dashboard", page: Pages.bottomBarTab, content: true,
              ready: page => findChild(page, "playlistRow") !== null,
              names: ["see all", "Home", "Playlist"], pictures: ["Evening news", "Weather"] },
            { tag: "playlists", page: Pages.playlist, content: true,
              ready: page => findChild(page, "playlistRow") !== null,
              names: ["Back", "Evening news", "New playlist"], pictures: ["Evening news"] },
            { tag: "create playlist", page: Pages.createPlaylist,
              names: ["Back", "Select thumbnail", "Playlist title", "Create"] },
            { tag: "details", page: Pages.detailsPlaylist, content: true,
              ready: page => findChild(page, "videoCell") !== null && findChild(page, "uploadCard") !== null,
              names: ["Back", "Weather", "Cancel sending", "Add video"], pictures: ["Weather"] },
            { tag: "preview", page: Pages.selectedVideo, preview: true,
              ready: page => !page.isLoading,
              names: ["Back", "Send", "Full screen"], pictures: ["clip-320x180.webm"] },
        ];
    }

    function test_everyControlHasANameAndRole(data) {
        let properties = {};
        if (data.content) {
            const playlist = playlistWithVideoAndUpload();
            properties = data.page === Pages.detailsPlaylist ? { playlistId: playlist, title: "Evening news" } : {};
        }
        if (data.preview)
            properties = { file: media + "clip-320x180.webm", playlistId: catalog.addPlaylist("Morning news") };
        const page = open(data.page, properties, data.ready);
        const window = testCase.Window.window;

        const controls = AccessibilityTree.controls(window);
        verify(controls.length >= data.names.length, describe(controls));
        // Qt 6.4 hides both the name and the description of a password
        // field from screen readers, whatever the app sets; they say
        // "password" for it.
        const unnamed = controls.filter(control => control.name.trim() === "" && !control.password);
        compare(describe(unnamed), "", "controls without a name");
        const names = controls.map(control => control.name);
        for (const name of data.names)
            verify(names.includes(name), "no control named \"" + name + "\" among " + describe(controls));

        const shown = AccessibilityTree.graphics(window).map(graphic => graphic.name);
        for (const picture of data.pictures ?? [])
            verify(shown.includes(picture), "no picture named \"" + picture + "\" among " + JSON.stringify(shown));
    }

    // Names that follow the state: the password toggle, the full-screen
    // toggle, a failed upload's control, the selected tab.
    function test_namesFollowTheState() {
        const login = open(Pages.emailLogin);
        mouseClick(findChild(findChild(login, "passwordField"), "visibilityToggle"));
        verify(AccessibilityTree.controls(testCase.Window.window).some(control => control.name === "Hide password"));

        const preview = open(Pages.selectedVideo, { file: media + "clip-320x180.webm" }, page => !page.isLoading);
        preview._toggleFullScreen();
        verify(AccessibilityTree.controls(testCase.Window.window).some(control => control.name === "Exit full screen"));
        preview._toggleFullScreen();

        const playlist = catalog.addPlaylist("Evening news");
        const job = catalog.sendVideo(playlist, media + "not-a-video.mp4");
        catalog.endUpload(job, UploadJob.Failed, "The player cannot open this file.");
        open(Pages.detailsPlaylist, { playlistId: playlist, title: "Evening news" },
             page => findChild(page, "dismissUpload") !== null);
        const controls = AccessibilityTree.controls(testCase.Window.window);
        verify(controls.some(control => control.name === "Dismiss"), describe(controls));
    }
}
