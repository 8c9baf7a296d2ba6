import QtQuick
import QtQuick.Controls
import QtTest
import Quorvell
import QuorvellTest

TestCase {
    id: testCase
    name: "EmailLogin"
    when: windowShown
    visible: true
    width: 800
    height: 700

    Component {
        id: navigatorComponent
        Navigator {
            anchors.fill: parent
            initialItem: EmailLogin {}
        }
    }

    property var fake: null

    function start() {
        fake = TestServices.useFakeSignIn();
        const navigator = createTemporaryObject(navigatorComponent, testCase);
        tryCompare(navigator, "busy", false);
        return navigator;
    }

    function field(login, name) {
        return findChild(login, name);
    }

    function typeInto(login, name, text) {
        const input = field(login, name).input;
        input.forceActiveFocus();
        input.selectAll();
        for (const ch of text)
            keyClick(ch);
    }

    function pressLogin(login) {
        mouseClick(findChild(login, "loginButton"));
    }

    function test_emptyFieldsShowTheirMessagesAndSendNothing_data() {
        return [
            { tag: "both empty", user: "", password: "", userMessage: "username/email is required", passwordMessage: "Password is required" },
            { tag: "only the password empty", user: "admin", password: "", userMessage: "", passwordMessage: "Password is required" },
            { tag: "only the user empty", user: "", password: "pw", userMessage: "username/email is required", passwordMessage: "" },
        ];
    }

    function test_emptyFieldsShowTheirMessagesAndSendNothing(data) {
        const login = start().currentItem;
        typeInto(login, "emailField", data.user);
        typeInto(login, "passwordField", data.password);
        pressLogin(login);
        compare(field(login, "emailField").errorText, data.userMessage);
        compare(field(login, "passwordField").errorText, data.passwordMessage);
        compare(fake.signInCalls, 0);
    }

    function test_spacesOnlyUserNamePassesTheCheck() {
        const login = start().currentItem;
        typeInto(login, "emailField", "   ");
        typeInto(login, "passwordField", "pw");
        pressLogin(login);
        compare(field(login, "emailField").errorText, "");
        compare(fake.signInCalls, 1);
        compare(fake.lastUser, "   ");
        compare(fake.lastPassword, "pw");
    }

    function test_messageStaysWhileTypingUntilTheNextPress() {
        const navigator = start();
        const login = navigator.currentItem;
        pressLogin(login);
        typeInto(login, "passwordField", "pw");
        compare(field(login, "passwordField").errorText, "Password is required");
        typeInto(login, "emailField", "admin");
        fake.signInAnswer = SignInReply.Refused;
        pressLogin(login);
        compare(field(login, "passwordField").errorText, "");
        compare(field(login, "emailField").errorText, "");
    }

    function test_notAcceptedStaysWithTheTexts_data() {
        return [
            { tag: "refused", answer: SignInReply.Refused, message: "Incorrect username/email or password" },
            { tag: "unreachable", answer: SignInReply.Unreachable, message: "Cannot reach the sign-in service: answer from the fake service" },
            { tag: "not permitted", answer: SignInReply.NotPermitted, message: "answer from the fake service" },
        ];
    }

    function test_notAcceptedStaysWithTheTexts(data) {
        const navigator = start();
        const login = navigator.currentItem;
        fake.signInAnswer = data.answer;
        typeInto(login, "emailField", "admin");
        typeInto(login, "passwordField", "wrong");
        pressLogin(login);
        const problem = findChild(login, "signInProblem");
        tryCompare(problem, "text", data.message);
        verify(problem.visible);
        compare(navigator.depth, 1);
        compare(login.emailController.text, "admin");
        compare(login.passwordController.text, "wrong");

        // The next press takes the message away.
        fake.holdAnswers = true;
        pressLogin(login);
        compare(problem.text, "");
    }

    function test_acceptedOpensTheDashboardAboveTheLoginScreen() {
        const navigator = start();
        const login = navigator.currentItem;
        typeInto(login, "emailField", "admin");
        typeInto(login, "passwordField", "secret");
        pressLogin(login);
        tryVerify(() => navigator.currentItem instanceof Home);
        tryCompare(navigator, "busy", false);
        compare(navigator.depth, 2);

        keyClick(Qt.Key_Escape);
        tryCompare(navigator, "depth", 1);
        verify(navigator.currentItem === login);
        compare(field(login, "emailField").input.text, "admin");
        compare(field(login, "passwordField").input.text, "secret");
    }

    function test_pendingSignInShowsProgressAndIgnoresFurtherPresses() {
        const navigator = start();
        const login = navigator.currentItem;
        fake.holdAnswers = true;
        typeInto(login, "emailField", "admin");
        typeInto(login, "passwordField", "secret");
        pressLogin(login);
        verify(findChild(findChild(login, "loginButton"), "busyIndicator").visible);
        pressLogin(login);
        keyClick(Qt.Key_Return);
        compare(fake.signInCalls, 1);
        fake.releaseAnswers();
        tryVerify(() => navigator.currentItem instanceof Home);
    }

    function test_enterInThePasswordFieldPressesLogin() {
        const login = start().currentItem;
        typeInto(login, "emailField", "admin");
        keyClick(Qt.Key_Tab);
        verify(field(login, "passwordField").input.activeFocus);
        keyClick(Qt.Key_P);
        keyClick(Qt.Key_Return);
        compare(fake.signInCalls, 1);
        compare(fake.lastPassword, "p");
    }

    function test_twoFactorCodeIsAskedForOnlyWhenTheServiceWantsIt() {
        const navigator = start();
        const login = navigator.currentItem;
        const codeField = field(login, "secondFactorField");
        verify(!codeField.visible);
        typeInto(login, "emailField", "admin");
        typeInto(login, "passwordField", "secret");
        fake.signInAnswer = SignInReply.Refused;
        pressLogin(login);
        tryCompare(findChild(login, "signInProblem"), "text", "Incorrect username/email or password");
        verify(!codeField.visible);

        fake.signInAnswer = SignInReply.SecondFactorRequired;
        pressLogin(login);
        tryCompare(codeField, "visible", true);
        compare(codeField.hint, "Two-factor code");
        tryVerify(() => codeField.y > field(login, "passwordField").y);
        verify(codeField.input.activeFocus);
        compare(findChild(login, "signInProblem").text, "");
        compare(navigator.depth, 1);

        // Now the code is required, and sent with the credentials.
        pressLogin(login);
        compare(codeField.errorText, "Two-factor code is required");
        compare(fake.signInCalls, 2);
        typeInto(login, "secondFactorField", "123456");
        fake.signInAnswer = SignInReply.Refused;
        keyClick(Qt.Key_Return);
        compare(fake.signInCalls, 3);
        compare(fake.lastSecondFactor, "123456");
        // A refusal now says what the service found wrong.
        tryCompare(findChild(login, "signInProblem"), "text", "answer from the fake service");

        fake.signInAnswer = SignInReply.Accepted;
        pressLogin(login);
        compare(fake.lastUser, "admin");
        compare(fake.lastPassword, "secret");
        compare(fake.lastSecondFactor, "123456");
        tryVerify(() => navigator.currentItem instanceof Home);
    }

    function test_passwordStartsHidden() {
        const login = start().currentItem;
        compare(field(login, "passwordField").input.echoMode, TextInput.Password);
        compare(findChild(field(login, "passwordField"), "visibilityIcon").name, "visibility_off");
    }

    SignalSpy {
        id: linkSpy
        signalName: "clicked"
    }

    function test_linkTakesItsTapAndChangesNothing_data() {
        return [{ tag: "terms of use", link: "termsLink" }, { tag: "privacy policy", link: "privacyLink" }];
    }

    function test_linkTakesItsTapAndChangesNothing(data) {
        const navigator = start();
        const login = navigator.currentItem;
        typeInto(login, "emailField", "admin");
        pressLogin(login);
        compare(field(login, "passwordField").errorText, "Password is required");
        typeInto(login, "passwordField", "pw");

        linkSpy.clear();
        linkSpy.target = findChild(login, data.link);
        mouseClick(linkSpy.target);
        // The tap reaches the link itself, not whatever lies around it...
        compare(linkSpy.count, 1);
        // ...and the screen stays as it was: texts, messages, focus, stack.
        compare(navigator.depth, 1);
        verify(navigator.currentItem === login);
        compare(login.emailController.text, "admin");
        compare(login.passwordController.text, "pw");
        compare(field(login, "passwordField").errorText, "Password is required");
        verify(field(login, "passwordField").input.activeFocus);
        compare(findChild(login, "signInProblem").text, "");
        compare(fake.signInCalls, 0);
    }

    function test_endToEndWithTheEmbeddedProviderAndTheAccountsTool() {
        TestServices.useLocalSignIn();
        compare(TestServices.addAccountWithTool("Admin", "correct horse"), 0);
        const navigator = createTemporaryObject(navigatorComponent, testCase);
        tryCompare(navigator, "busy", false);
        const login = navigator.currentItem;

        typeInto(login, "emailField", "admin");
        typeInto(login, "passwordField", "wrong horse");
        pressLogin(login);
        tryCompare(findChild(login, "signInProblem"), "text", "Incorrect username/email or password", 10000);

        typeInto(login, "passwordField", "correct horse");
        pressLogin(login);
        tryVerify(() => navigator.currentItem instanceof Home, 10000);
    }

    function test_endToEndWithAnOpenIdConnectProvider() {
        verify(TestServices.useOidcSignIn(), "the OpenID Connect test server starts");
        const navigator = createTemporaryObject(navigatorComponent, testCase);
        tryCompare(navigator, "busy", false);
        const login = navigator.currentItem;

        typeInto(login, "emailField", "admin");
        typeInto(login, "passwordField", "wrong horse");
        pressLogin(login);
        tryCompare(findChild(login, "signInProblem"), "text", "Incorrect username/email or password", 10000);

        typeInto(login, "passwordField", "correct horse");
        pressLogin(login);
        tryVerify(() => navigator.currentItem instanceof Home, 10000);
    }
}
