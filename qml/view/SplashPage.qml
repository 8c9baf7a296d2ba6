pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Material
import Quorvell

// The first screen: the logo for two seconds, then the login screen or,
// when the stored session token is still accepted, the main shell. Either
// replaces the whole navigation stack.
NavigationPage {
    id: splash
    objectName: "splash"

    // How long to wait for the session check after the two seconds.
    property int sessionCheckTimeout: 10000

    background: Rectangle { color: ColorConstants.white }

    Item {
        id: logoBox
        objectName: "logoBox"
        anchors.centerIn: parent
        width: splash.width * 0.85
        height: splash.height * 0.25

        // Scaled down to fit, never enlarged.
        Image {
            objectName: "logo"
            anchors.centerIn: parent
            width: Math.min(logoBox.width, sourceSize.width)
            height: Math.min(logoBox.height, sourceSize.height)
            fillMode: Image.PreserveAspectFit
            source: Assets.appLogo
        }
    }

    Component.onCompleted: splash.startTimer()

    function startTimer(): void {
        splashTimer.start();
    }

    function navigationPage(): void {
        const navigator = splash.StackView.view as Navigator;
        if (!navigator)
            return;
        const preferences = PlatformServices.preferences;
        const token = preferences ? preferences.text("token", "") : "";
        if (token === "") {
            navigator.replaceAll(Pages.emailLogin, {});
            return;
        }
        const service = PlatformServices.signIn;
        if (!service) {
            console.warn("No sign-in service to check the stored session; showing the login screen.");
            navigator.replaceAll(Pages.emailLogin, {});
            return;
        }
        // Replies always answer later, so connecting now is in time.
        const reply = service.checkSession(token);
        const decide = function () {
            sessionTimer.stop();
            if (reply.outcome === SignInReply.Unreachable)
                console.warn("The stored session could not be checked:", reply.reason);
            navigator.replaceAll(reply.outcome === SignInReply.Accepted ? Pages.bottomBarTab : Pages.emailLogin, {});
        };
        reply.finished.connect(splash, decide);
        sessionTimer.start();
    }

    Timer {
        id: splashTimer
        interval: 2000
        onTriggered: splash.navigationPage()
    }

    Timer {
        id: sessionTimer
        interval: splash.sessionCheckTimeout
        onTriggered: {
            console.warn("The session check did not answer within", interval, "ms; showing the login screen.");
            const navigator = splash.StackView.view as Navigator;
            navigator?.replaceAll(Pages.emailLogin, {});
        }
    }
}
