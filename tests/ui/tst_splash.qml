import QtQuick
import QtQuick.Controls
import QtTest
import Quorvell
import QuorvellTest

TestCase {
    id: testCase
    name: "SplashPage"
    when: windowShown
    visible: true
    width: 800
    height: 600

    Component {
        id: navigatorComponent
        Navigator {
            anchors.fill: parent
            initialItem: splashComponent
        }
    }

    Component {
        id: splashComponent
        SplashPage { sessionCheckTimeout: 1000 }
    }

    Component {
        id: otherPage
        NavigationPage { objectName: "other" }
    }

    SignalSpy {
        id: exitSpy
        signalName: "exitRequested"
    }

    function start(content, sessionAnswer) {
        verify(TestServices.usePreferencesFile(content));
        const fake = TestServices.useFakeSignIn();
        fake.sessionAnswer = sessionAnswer;
        const navigator = createTemporaryObject(navigatorComponent, testCase);
        exitSpy.clear();
        exitSpy.target = navigator;
        return { navigator: navigator, fake: fake };
    }

    function test_routing_data() {
        const token = '{"qvadmin.token": "stored-token"}';
        return [
            { tag: "no store file", content: undefined, answer: SignInReply.Accepted, shell: false, checks: 0 },
            { tag: "empty token", content: '{"qvadmin.token": ""}', answer: SignInReply.Accepted, shell: false, checks: 0 },
            { tag: "token that is not text", content: '{"qvadmin.token": 42}', answer: SignInReply.Accepted, shell: false, checks: 0 },
            { tag: "token without the prefix", content: '{"token": "stored-token"}', answer: SignInReply.Accepted, shell: false, checks: 0 },
            { tag: "refused token", content: token, answer: SignInReply.Refused, shell: false, checks: 1 },
            { tag: "accepted token", content: token, answer: SignInReply.Accepted, shell: true, checks: 1 },
            { tag: "service unreachable", content: token, answer: SignInReply.Unreachable, shell: false, checks: 1,
              warning: /The stored session could not be checked/ },
            { tag: "no answer in time", content: token, answer: SignInReply.Pending, shell: false, checks: 1,
              warning: /The session check did not answer within 1000 ms/ },
        ];
    }

    function test_routing(data) {
        if (data.warning)
            ignoreWarning(data.warning);
        const started = Date.now();
        const env = start(data.content, data.answer);
        verify(env.navigator.currentItem instanceof SplashPage);

        tryVerify(() => !(env.navigator.currentItem instanceof SplashPage), 15000);
        tryCompare(env.navigator, "busy", false);
        verify(Date.now() - started >= 2000, "the logo shows for the full two seconds");
        verify(env.navigator.currentItem instanceof (data.shell ? BottomBarTab : EmailLogin));
        compare(env.navigator.depth, 1);
        compare(env.fake.sessionCalls, data.checks);
        if (data.checks > 0)
            compare(env.fake.lastToken, "stored-token");
    }

    function test_backActionCannotReturnToTheSplash() {
        const env = start(undefined, SignInReply.Accepted);
        tryVerify(() => env.navigator.currentItem instanceof EmailLogin, 5000);
        tryCompare(env.navigator, "busy", false);
        keyClick(Qt.Key_Escape);
        compare(exitSpy.count, 1);
        compare(env.navigator.depth, 1);
        verify(env.navigator.currentItem instanceof EmailLogin);
    }

    function test_timerDoesNothingOnceTheSplashIsGone() {
        const env = start('{"qvadmin.token": "stored-token"}', SignInReply.Accepted);
        env.navigator.replaceAll(otherPage, {});
        wait(2600);
        compare(env.navigator.currentItem.objectName, "other");
        compare(env.navigator.depth, 1);
        compare(env.fake.sessionCalls, 0);
    }

    function test_logoBoxFollowsTheWindow() {
        const env = start(undefined, SignInReply.Accepted);
        const splash = env.navigator.currentItem;
        const box = findChild(splash, "logoBox");
        const logo = findChild(splash, "logo");
        for (const size of [Qt.size(800, 600), Qt.size(300, 900), Qt.size(1600, 400)]) {
            testCase.width = size.width;
            testCase.height = size.height;
            tryCompare(box, "width", size.width * 0.85);
            compare(box.height, size.height * 0.25);
            // Inside the box, proportions kept, never larger than the picture itself.
            verify(logo.paintedWidth <= box.width + 0.5 && logo.paintedHeight <= box.height + 0.5);
            verify(logo.paintedWidth <= logo.sourceSize.width && logo.paintedHeight <= logo.sourceSize.height);
            fuzzyCompare(logo.paintedWidth / logo.paintedHeight, logo.sourceSize.width / logo.sourceSize.height, 0.02);
        }
        testCase.width = 800;
        testCase.height = 600;
    }

    function test_acceptedOpenIdConnectSessionOpensTheShell() {
        verify(TestServices.useOidcSignIn(), "the OpenID Connect test server starts");
        const token = TestServices.sessionTokenFor("admin", "correct horse");
        verify(token !== "");
        verify(TestServices.usePreferencesFile(JSON.stringify({ "qvadmin.token": token })));
        const navigator = createTemporaryObject(navigatorComponent, testCase);
        tryVerify(() => navigator.currentItem instanceof BottomBarTab, 15000);
        compare(navigator.depth, 1);
    }
}
