pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quorvell

// The sign-in screen: user name or e-mail and password, checked for being
// filled in, then by the sign-in service; an accepted sign-in opens the
// dashboard above this screen, which keeps its texts.
NavigationPage {
    id: login
    objectName: "login"
    title: "Login"

    readonly property TextController emailController: TextController {}
    readonly property TextController passwordController: TextController {}
    readonly property TextController secondFactorController: TextController {}
    readonly property alias loginForm: loginForm

    // True while the sign-in service has not answered yet.
    property bool signingIn: false
    // Why the last sign-in did not go through; cleared by the next press.
    property string signInProblem: ""
    // Set once the sign-in service asks for the account's two-factor code;
    // from then on every sign-in sends it.
    property bool secondFactorAsked: false

    background: Rectangle { color: ColorConstants.white }

    function pressLogin(): void {
        if (login.signingIn)
            return;
        login.forceActiveFocus(); // closes an on-screen keyboard
        login.signInProblem = "";
        if (!loginForm.validate())
            return;
        const service = PlatformServices.signIn;
        if (!service) {
            login.signInProblem = "Cannot reach the sign-in service: none is configured.";
            return;
        }
        login.signingIn = true;
        const reply = login.secondFactorAsked
            ? service.signInWithSecondFactor(login.emailController.text, login.passwordController.text,
                                             login.secondFactorController.text)
            : service.signIn(login.emailController.text, login.passwordController.text);
        const answered = function () {
            login.signingIn = false;
            if (reply.outcome === SignInReply.Accepted) {
                login.findNavigator()?.pushPage(Pages.home, {});
            } else if (reply.outcome === SignInReply.SecondFactorRequired) {
                login.secondFactorAsked = true;
                secondFactorField.input.forceActiveFocus();
            } else if (reply.outcome === SignInReply.Refused) {
                // With a code in play the service tells which of the two was wrong.
                login.signInProblem = login.secondFactorAsked && reply.reason !== ""
                    ? reply.reason : "Incorrect username/email or password";
            } else if (reply.outcome === SignInReply.NotPermitted) {
                login.signInProblem = reply.reason;
            } else
                login.signInProblem = "Cannot reach the sign-in service: " + reply.reason;
        };
        // Replies always answer later, so connecting now is in time.
        reply.finished.connect(login, answered);
    }

    ColumnLayout {
        anchors.centerIn: parent
        spacing: 16

        Image {
            objectName: "logo"
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 250
            Layout.preferredHeight: 150
            source: Assets.appLogo
            fillMode: Image.PreserveAspectFit
        }

        Label {
            Layout.alignment: Qt.AlignHCenter
            text: "Login to Quorvell"
            color: ColorConstants.primaryColor
            font.pixelSize: 22
            font.weight: Font.DemiBold
        }

        Form {
            id: loginForm
            objectName: "loginForm"
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 250
            spacing: 12

            CustomFormField {
                id: emailField
                objectName: "emailField"
                Layout.fillWidth: true
                fieldColor: Qt.rgba(1, 1, 1, 0.7)
                hint: "username/email"
                leadingIcon: "email"
                textController: login.emailController
                validator: text => text.length === 0 ? "username/email is required" : null
                onAccepted: passwordField.input.forceActiveFocus()
            }

            CustomFormField {
                id: passwordField
                objectName: "passwordField"
                Layout.fillWidth: true
                fieldColor: Qt.rgba(1, 1, 1, 0.7)
                hint: "Password"
                leadingIcon: "lock"
                isPassword: true
                textController: login.passwordController
                validator: text => text.length === 0 ? "Password is required" : null
                onAccepted: login.pressLogin()
            }

            CustomFormField {
                id: secondFactorField
                objectName: "secondFactorField"
                Layout.fillWidth: true
                visible: login.secondFactorAsked
                fieldColor: Qt.rgba(1, 1, 1, 0.7)
                hint: "Two-factor code"
                leadingIcon: "pin"
                textController: login.secondFactorController
                validator: text => login.secondFactorAsked && text.length === 0 ? "Two-factor code is required" : null
                onAccepted: login.pressLogin()
            }
        }

        BusyButton {
            objectName: "loginButton"
            Layout.alignment: Qt.AlignHCenter
            text: "Login"
            busy: login.signingIn
            onClicked: login.pressLogin()
        }

        Label {
            objectName: "signInProblem"
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: 250
            visible: text !== ""
            text: login.signInProblem
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            font.pixelSize: 12
            color: "#d32f2f"
        }

        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            spacing: 24

            // Where they lead is not settled yet: nothing answers a tap.
            TextLink { objectName: "termsLink"; text: "Term of use" }
            TextLink { objectName: "privacyLink"; text: "Privacy Policy" }
        }

        // Only the embedded provider, and only while it has no account at
        // all, lets a new installation make its first administrator here.
        ColumnLayout {
            objectName: "firstAdministratorOffer"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 8
            visible: PlatformServices.signIn?.canCreateFirstAdministrator ?? false
            spacing: 8

            Label {
                Layout.alignment: Qt.AlignHCenter
                text: "No administrator yet"
                color: ColorConstants.black
            }

            BusyButton {
                objectName: "createFirstAdministratorButton"
                Layout.alignment: Qt.AlignHCenter
                text: "Create the first administrator"
                onClicked: login.findNavigator()?.pushPage(Pages.createFirstAdministrator, {})
            }
        }
    }
}
