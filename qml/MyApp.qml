pragma ComponentBehavior: Bound
import QtQuick
import Quorvell
import QtQuick.Controls.Material

// The root view: one light Material window, English (United States), with
// the navigation stack starting on the splash screen.
ApplicationWindow {
    id: app

    // Opens where it was left last time, fitted onto the screens there are
    // now; the first time at most 1280 x 800, shrunk to fit the screen.
    readonly property rect initialGeometry: WindowGeometry.initial(Qt.size(1280, 800))
    x: initialGeometry.x
    y: initialGeometry.y
    width: initialGeometry.width
    height: initialGeometry.height
    visible: true
    title: ""

    // Whether an upload runs or waits: leaving then asks first.
    readonly property UploadListModel uploads: (PlatformServices.catalog?.uploads ?? null) as UploadListModel
    readonly property bool uploadsUnderWay: (app.uploads?.underWay ?? 0) > 0
    // Set once the user chose to leave with uploads under way; never cleared.
    property bool leaveConfirmed: false
    readonly property string uploadsQuestion: "Uploads are still running. Quit anyway?"
    // Whether that question is open: asking again shows it once.
    property bool uploadsQuestionOpen: false

    // The window's close control asks too. On "Yes", the local catalog cuts
    // its copies and cleans up as it goes down; PeerTube uploads stay in
    // their journal, untouched on the server, and go on at the next start.
    onClosing: close => {
        if (app.uploadsUnderWay && !app.leaveConfirmed) {
            close.accepted = false;
            app.askAboutUploads();
            return;
        }
        WindowGeometry.save(app);
    }

    // Every way out of the app but the window's close control comes here.
    function leave(): void {
        if (app.uploadsUnderWay && !app.leaveConfirmed) {
            app.askAboutUploads();
            return;
        }
        app.quitNow();
    }

    function quitNow(): void {
        WindowGeometry.save(app);
        Qt.quit();
    }

    function askAboutUploads(): void {
        if (app.uploadsQuestionOpen)
            return;
        app.uploadsQuestionOpen = true;
        // Made from its file when first asked: the dialog and the Material
        // popup it stands on are not needed before the splash is shown.
        const question = Qt.createComponent("widgets/ExitDialog.qml");
        const dialog = question.createObject(app.contentItem, {
            objectName: "uploadsQuestion",
            question: app.uploadsQuestion
        }) as ExitDialog;
        if (!dialog) {
            console.warn("The uploads question could not be shown:", question.errorString());
            app.uploadsQuestionOpen = false;
            return;
        }
        dialog.exitChosen.connect(() => {
            app.leaveConfirmed = true;
            app.quitNow();
        });
        dialog.closed.connect(() => {
            if (app)
                app.uploadsQuestionOpen = false;
        });
        dialog.open();
    }

    // Light whatever the system prefers; there is no dark theme. The locale
    // (English, United States) is the process default, set before loading.
    Material.theme: Material.Light
    font.family: PlatformServices.fonts ? PlatformServices.fonts.family : "Poppins"

    // The weights the app's text is set in, all upright: the Material text
    // styles (regular and medium) and the screens' semi-bold and bold. Only
    // these are loaded, in the background; text uses the host's typeface
    // until its variant arrives.
    readonly property var typefaceWeights: [Font.Normal, Font.Medium, Font.DemiBold, Font.Bold]
    Component.onCompleted: {
        for (const weight of app.typefaceWeights)
            PlatformServices.fonts?.loadVariant(weight, false);
    }

    Connections {
        target: PlatformServices.fonts
        function onLoadedCountChanged() {
            typefaceRefresh.restart();
        }
    }

    // Coalesces the variants that arrive together into one refresh.
    Timer {
        id: typefaceRefresh
        interval: 0
        onTriggered: app.refreshTypeface()
    }

    // Text laid out before a variant arrived keeps its fallback glyphs until
    // its font changes, so the family is changed and set back in one step.
    function refreshTypeface(): void {
        const family = app.font.family;
        app.font.family = "";
        app.font.family = family;
    }

    readonly property alias navigator: navigator

    ResponsiveSizer {
        id: sizer
        objectName: "sizer"
        anchors.fill: parent

        Navigator {
            id: navigator
            objectName: "navigator"
            anchors.fill: parent
            initialItem: Pages.splashPage
            onExitRequested: app.leave()
        }

        // Short outcomes of what screens did, over every screen. Made while
        // the first frames are shown: no screen posts before the splash ends,
        // and the window's first frame need not wait for it.
        Loader {
            anchors.fill: parent
            z: 1
            asynchronous: true
            Component.onCompleted: setSource("widgets/Notice.qml", { objectName: "notice" })
        }
    }
}
