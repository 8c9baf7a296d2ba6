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

    // When the last splash was made and when its navigator first showed
    // another page (Date.now() values; 0 for not yet).
    property real splashMadeAt: 0
    property real splashReplacedAt: 0

    Component {
        id: navigatorComponent
        Navigator {
            anchors.fill: parent
            initialItem: splashComponent
            onCurrentItemChanged: {
                if (testCase.splashReplacedAt === 0 && currentItem && !(currentItem instanceof SplashPage))
                    testCase.splashReplacedAt = Date.now();
            }
        }
    }

    Component {
        id: splashComponent
        SplashPage {
            sessionCheckTimeout: 1000
            Component.onCompleted: testCase.splashMadeAt = Date.now()
        }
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
        testCase.splashMadeAt = 0;
        testCase.splashReplacedAt = 0;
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
              warning: /The session check did not answer within 1000 ms/, after: 1000 },
        ];
    }

    function test_routing(data) {
        if (data.warning)
            ignoreWarning(data.warning);
        const env = start(data.content, data.answer);
        verify(env.navigator.currentItem instanceof SplashPage);
        verify(testCase.splashMadeAt > 0);

        tryVerify(() => testCase.splashReplacedAt > 0, 15000);
        // Still there just before two seconds; replaced soon after them (and
        // after the session check's own time limit), with room for a slow machine.
        const shown = testCase.splashReplacedAt - testCase.splashMadeAt;
        verify(shown >= 1900, `the logo shows for two seconds, not ${shown} ms`);
        const limit = 3500 + (data.after ?? 0);
        verify(shown <= limit, `the logo is replaced within ${limit} ms, not ${shown} ms`);
        tryCompare(env.navigator, "busy", false);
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
        // A splash made after the first: once it has moved on, the first
        // one's two seconds are over too.
        const witness = createTemporaryObject(navigatorComponent, testCase);
        tryVerify(() => witness.currentItem instanceof BottomBarTab, 15000);
        compare(env.navigator.currentItem.objectName, "other");
        compare(env.navigator.depth, 1);
        compare(env.fake.sessionCalls, 1); // the witness's own check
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
