import QtQuick
import QtQuick.Controls
import QtTest
import Quorvell

TestCase {
    id: testCase
    name: "Navigator"
    when: windowShown
    visible: true
    width: 400
    height: 400

    Component {
        id: navigatorComponent
        Navigator {
            anchors.fill: parent
            initialItem: NavigationPage { objectName: "first" }
        }
    }

    Component {
        id: pageComponent
        NavigationPage {}
    }

    SignalSpy {
        id: exitSpy
        signalName: "exitRequested"
    }

    function createNavigator() {
        const navigator = createTemporaryObject(navigatorComponent, testCase);
        exitSpy.clear();
        exitSpy.target = navigator;
        return navigator;
    }

    function pushAndSettle(navigator, properties) {
        navigator.pushPage(pageComponent, properties);
        tryCompare(navigator, "busy", false);
        return navigator.currentItem;
    }

    function test_pushPopAndReplaceAll() {
        const navigator = createNavigator();
        pushAndSettle(navigator, { objectName: "second" });
        pushAndSettle(navigator, { objectName: "third" });
        compare(navigator.depth, 3);
        navigator.popPage();
        tryCompare(navigator, "busy", false);
        compare(navigator.currentItem.objectName, "second");

        navigator.replaceAll(pageComponent, { objectName: "only" });
        tryCompare(navigator, "busy", false);
        compare(navigator.depth, 1);
        compare(navigator.currentItem.objectName, "only");
    }

    function test_backActionsPopThenAskToExit_data() {
        return [
            { tag: "Escape", press: () => keyClick(Qt.Key_Escape) },
            { tag: "Alt+Left", press: () => keyClick(Qt.Key_Left, Qt.AltModifier) },
            { tag: "Back key", press: () => keyClick(Qt.Key_Back) },
        ];
    }

    function test_backActionsPopThenAskToExit(data) {
        const navigator = createNavigator();
        pushAndSettle(navigator, {});
        data.press();
        tryCompare(navigator, "depth", 1);
        tryCompare(navigator, "busy", false);
        compare(exitSpy.count, 0);
        data.press();
        compare(exitSpy.count, 1);
        compare(navigator.depth, 1);
    }

    function test_pageMayRefuseOrAllowLater() {
        const navigator = createNavigator();
        let answer = null;
        const page = pushAndSettle(navigator, { backHandler: a => { answer = a; } });

        navigator.back();
        verify(answer !== null);
        verify(navigator.backPending);
        // A second back action while the page decides is not stacked up.
        const first = answer;
        navigator.back();
        verify(answer === first);

        answer(false);
        verify(!navigator.backPending);
        compare(navigator.currentItem, page);

        navigator.back();
        answer(true);
        tryCompare(navigator, "depth", 1);
    }

    function test_lateAnswerForAPageNoLongerOnTopIsIgnored() {
        const navigator = createNavigator();
        let answer = null;
        pushAndSettle(navigator, { backHandler: a => { answer = a; } });
        navigator.back();
        navigator.replaceAll(pageComponent, { objectName: "fresh" });
        tryCompare(navigator, "busy", false);
        answer(true);
        compare(navigator.depth, 1);
        compare(navigator.currentItem.objectName, "fresh");
        compare(exitSpy.count, 0);
    }

    function test_firstPageHandlerDecidesAboutExit() {
        const navigator = createNavigator();
        navigator.replaceAll(pageComponent, { backHandler: a => a(false) });
        tryCompare(navigator, "busy", false);
        navigator.back();
        compare(exitSpy.count, 0);
        navigator.currentItem.backHandler = a => a(true);
        navigator.back();
        compare(exitSpy.count, 1);
    }
}
