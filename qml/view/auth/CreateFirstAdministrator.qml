pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quorvell

// Makes the first administrator of a new installation: a user name and a
// password typed twice, checked against the account rules, then handed to
// the sign-in service, which makes the account only if there is still none.
// A made account is signed in at once and the dashboard takes this
// screen's place, so that back from it leads to the login screen.
NavigationPage {
    id: page
    objectName: "createFirstAdministrator"
    title: "First administrator"

    readonly property TextController userController: TextController {}
    readonly property TextController passwordController: TextController {}
    readonly property TextController repeatController: TextController {}
    readonly property alias administratorForm: administratorForm

    // True while the sign-in service has not answered yet.
    property bool creating: false
    // Why the last attempt did not go through; cleared by the next press.
    property string creationProblem: ""

    background: Rectangle { color: ColorConstants.white }

    header: PageAppBar {
        title: page.title
        onBackTapped: page.findNavigator()?.popPage()
    }

    function pressCreate(): void {
        if (page.creating)
            return;
        page.forceActiveFocus(); // closes an on-screen keyboard
        page.creationProblem = "";
        if (!administratorForm.validate())
            return;
        const service = PlatformServices.signIn;
        if (!service) {
            page.creationProblem = "Cannot reach the sign-in service: none is configured.";
            return;
        }
        page.creating = true;
        const reply = service.createFirstAdministrator(page.userController.text, page.passwordController.text);
        const answered = function () {
            page.creating = false;
            if (reply.outcome === SignInReply.Accepted)
                page.findNavigator()?.replaceTop(Pages.home, {});
            else if (reply.outcome === SignInReply.Refused)
                page.creationProblem = reply.reason;
            else
                page.creationProblem = "Cannot reach the sign-in service: " + reply.reason;
        };
        // Replies always answer later, so connecting now is in time.
        reply.finished.connect(page, answered);
    }

    ColumnLayout {
        anchors.centerIn: parent
        spacing: 16

        Image {
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 250
            Layout.preferredHeight: 150
            source: Assets.appLogo
            fillMode: Image.PreserveAspectFit
        }

        Label {
            Layout.alignment: Qt.AlignHCenter
            text: "Create the first administrator"
            color: ColorConstants.primaryColor
            font.pixelSize: 22
            font.weight: Font.DemiBold
        }

        Form {
            id: administratorForm
            objectName: "administratorForm"
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 250
            Layout.fillWidth: false // as wide as the login form, not the title
            spacing: 12

            CustomFormField {
                id: userField
                objectName: "userField"
                Layout.fillWidth: true
                fieldColor: Qt.rgba(1, 1, 1, 0.7)
                hint: "User name"
                leadingIcon: "person"
                textController: page.userController
                validator: text => AccountRules.userNameProblem(text)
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
                textController: page.passwordController
                validator: text => AccountRules.passwordProblem(page.userController.text, text)
                onAccepted: repeatField.input.forceActiveFocus()
            }

            CustomFormField {
                id: repeatField
                objectName: "repeatField"
                Layout.fillWidth: true
                fieldColor: Qt.rgba(1, 1, 1, 0.7)
                hint: "Password again"
                leadingIcon: "lock"
                isPassword: true
                textController: page.repeatController
                validator: text => text === page.passwordController.text ? null : "The two passwords differ."
                onAccepted: page.pressCreate()
            }
        }

        BusyButton {
            objectName: "createButton"
            Layout.alignment: Qt.AlignHCenter
            text: "Create"
            busy: page.creating
            onClicked: page.pressCreate()
        }

        Label {
            objectName: "creationProblem"
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: 250
            visible: text !== ""
            text: page.creationProblem
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            font.pixelSize: 12
            color: "#d32f2f"
        }
    }
}
