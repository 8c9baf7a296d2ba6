import QtQuick
import QtQuick.Controls
import QtTest
import Quorvell
import QuorvellTest

TestCase {
    id: testCase
    name: "CreateFirstAdministrator"
    when: windowShown
    visible: true
    width: 800
    height: 800

    Component {
        id: navigatorComponent
        Navigator {
            anchors.fill: parent
            initialItem: EmailLogin {}
        }
    }

    property var fake: null

    function showLogin() {
        const navigator = createTemporaryObject(navigatorComponent, testCase);
        tryCompare(navigator, "busy", false);
        return navigator;
    }

    // The login screen with the fake service offering the first
    // administrator, and the creation screen opened from it.
    function openCreation() {
        fake = TestServices.useFakeSignIn();
        fake.offerFirstAdministrator(true);
        const navigator = showLogin();
        mouseClick(findChild(navigator.currentItem, "createFirstAdministratorButton"));
        tryVerify(() => navigator.currentItem instanceof CreateFirstAdministrator);
        tryCompare(navigator, "busy", false);
        return navigator;
    }

    function typeInto(page, name, text) {
        const input = findChild(page, name).input;
        input.forceActiveFocus();
        input.selectAll();
        if (text === "")
            keyClick(Qt.Key_Delete);
        for (const ch of text)
            keyClick(ch);
    }

    function fill(page, user, password, repeated) {
        typeInto(page, "userField", user);
        typeInto(page, "passwordField", password);
        typeInto(page, "repeatField", repeated);
    }

    function pressCreate(page) {
        mouseClick(findChild(page, "createButton"));
    }

    function offerShown(login) {
        return findChild(login, "firstAdministratorOffer").visible;
    }

    function test_offeredOnlyWhenTheServiceSaysSo_data() {
        return [
            { tag: "fake offering it", service: "fake", offered: true },
            { tag: "fake not offering it", service: "fake", offered: false },
            { tag: "OpenID Connect", service: "oidc", offered: false },
        ];
    }

    function test_offeredOnlyWhenTheServiceSaysSo(data) {
        if (data.service === "oidc") {
            verify(TestServices.useOidcSignIn(), "the OpenID Connect test server starts");
        } else {
            fake = TestServices.useFakeSignIn();
            fake.offerFirstAdministrator(data.offered);
        }
        const login = showLogin().currentItem;
        compare(offerShown(login), data.offered);
        if (data.service === "fake") {
            // It follows the service while the screen shows.
            fake.offerFirstAdministrator(!data.offered);
            compare(offerShown(login), !data.offered);
        }
    }

    function test_backReturnsToTheLoginScreen() {
        const navigator = openCreation();
        const login = navigator.get(0);
        compare(navigator.depth, 2);
        const page = navigator.currentItem;
        compare(findChild(page, "passwordField").input.echoMode, TextInput.Password);
        compare(findChild(page, "repeatField").input.echoMode, TextInput.Password);

        keyClick(Qt.Key_Escape);
        tryCompare(navigator, "depth", 1);
        verify(navigator.currentItem === login);
        tryCompare(navigator, "busy", false);

        mouseClick(findChild(login, "createFirstAdministratorButton"));
        tryVerify(() => navigator.currentItem instanceof CreateFirstAdministrator);
        tryCompare(navigator, "busy", false);
        mouseClick(findChild(navigator.currentItem, "backControl"));
        tryCompare(navigator, "depth", 1);
    }

    function test_rulesShowBeneathTheirFieldsAndSendNothing_data() {
        const badName = "A user name must be non-empty, without leading or trailing spaces.";
        const tooShort = "The password must have at least 8 characters.";
        return [
            { tag: "all empty", user: "", password: "", repeated: "", messages: [badName, tooShort, ""] },
            { tag: "name with a trailing space", user: "admin ", password: "long enough", repeated: "long enough", messages: [badName, "", ""] },
            { tag: "seven characters", user: "admin", password: "seven77", repeated: "seven77", messages: ["", tooShort, ""] },
            { tag: "the user name", user: "operator", password: "Operator", repeated: "Operator", messages: ["", "The password must not be the user name.", ""] },
            { tag: "passwords differ", user: "admin", password: "long enough", repeated: "long enougH", messages: ["", "", "The two passwords differ."] },
            { tag: "repeat left empty", user: "admin", password: "long enough", repeated: "", messages: ["", "", "The two passwords differ."] },
        ];
    }

    function test_rulesShowBeneathTheirFieldsAndSendNothing(data) {
        const navigator = openCreation();
        const page = navigator.currentItem;
        fill(page, data.user, data.password, data.repeated);
        pressCreate(page);
        compare(findChild(page, "userField").errorText, data.messages[0]);
        compare(findChild(page, "passwordField").errorText, data.messages[1]);
        compare(findChild(page, "repeatField").errorText, data.messages[2]);
        compare(fake.firstAdministratorCalls, 0);
        verify(navigator.currentItem === page);

        // Mended, the next press clears the messages and sends the form.
        fill(page, "admin", "long enough", "long enough");
        pressCreate(page);
        compare(findChild(page, "userField").errorText, "");
        compare(findChild(page, "passwordField").errorText, "");
        compare(findChild(page, "repeatField").errorText, "");
        compare(fake.firstAdministratorCalls, 1);
        compare(fake.lastUser, "admin");
        compare(fake.lastPassword, "long enough");
    }

    function test_pendingShowsProgressIgnoresPressesThenOpensTheDashboard() {
        const navigator = openCreation();
        const login = navigator.get(0);
        const page = navigator.currentItem;
        fake.holdAnswers = true;
        fill(page, "admin", "long enough", "long enough");
        pressCreate(page);
        verify(findChild(findChild(page, "createButton"), "busyIndicator").visible);
        pressCreate(page);
        keyClick(Qt.Key_Return); // focus is in the repeat field, whose Enter presses Create
        compare(fake.firstAdministratorCalls, 1);

        fake.releaseAnswers();
        tryVerify(() => navigator.currentItem instanceof Home);
        tryCompare(navigator, "busy", false);
        // The dashboard took the creation screen's place: back leads to login.
        compare(navigator.depth, 2);
        keyClick(Qt.Key_Escape);
        tryCompare(navigator, "depth", 1);
        verify(navigator.currentItem === login);
    }

    function test_notAcceptedStaysWithItsReason_data() {
        return [
            { tag: "refused", answer: SignInReply.Refused, message: "answer from the fake service" },
            { tag: "unreachable", answer: SignInReply.Unreachable, message: "Cannot reach the sign-in service: answer from the fake service" },
        ];
    }

    function test_notAcceptedStaysWithItsReason(data) {
        const navigator = openCreation();
        const page = navigator.currentItem;
        fake.firstAdministratorAnswer = data.answer;
        fill(page, "admin", "long enough", "long enough");
        pressCreate(page);
        const problem = findChild(page, "creationProblem");
        tryCompare(problem, "text", data.message);
        verify(problem.visible);
        verify(!findChild(findChild(page, "createButton"), "busyIndicator").visible);
        verify(navigator.currentItem === page);
        compare(page.userController.text, "admin");

        // The next press takes the message away.
        fake.holdAnswers = true;
        pressCreate(page);
        compare(problem.text, "");
    }

    function test_endToEndWithTheEmbeddedProvider() {
        TestServices.useLocalSignIn();
        const navigator = showLogin();
        const login = navigator.currentItem;
        tryVerify(() => offerShown(login), 10000);
        mouseClick(findChild(login, "createFirstAdministratorButton"));
        tryVerify(() => navigator.currentItem instanceof CreateFirstAdministrator);
        tryCompare(navigator, "busy", false);

        fill(navigator.currentItem, "Admin", "correct horse", "correct horse");
        pressCreate(navigator.currentItem);
        tryVerify(() => navigator.currentItem instanceof Home, 10000);
        tryCompare(navigator, "busy", false);
        keyClick(Qt.Key_Escape);
        tryCompare(navigator, "depth", 1);
        tryVerify(() => !offerShown(login), 10000);

        // The account signs in like any other.
        const token = TestServices.sessionTokenFor("admin", "correct horse");
        verify(token !== "");
    }

    // The screen offered the first administrator, then the accounts tool
    // made an account: the provider refuses and the offer goes away.
    function test_anAccountTheToolMadeMeanwhileIsReported() {
        TestServices.useLocalSignIn();
        const navigator = showLogin();
        const login = navigator.currentItem;
        tryVerify(() => offerShown(login), 10000);
        mouseClick(findChild(login, "createFirstAdministratorButton"));
        tryVerify(() => navigator.currentItem instanceof CreateFirstAdministrator);
        tryCompare(navigator, "busy", false);
        compare(TestServices.addAccountWithTool("editor", "editor password"), 0);

        const page = navigator.currentItem;
        fill(page, "Admin", "correct horse", "correct horse");
        pressCreate(page);
        tryCompare(findChild(page, "creationProblem"), "text", "An administrator already exists; sign in instead.", 10000);
        keyClick(Qt.Key_Escape);
        tryCompare(navigator, "depth", 1);
        tryVerify(() => !offerShown(login), 10000);
        compare(TestServices.sessionTokenFor("admin", "correct horse"), "");
    }
}
