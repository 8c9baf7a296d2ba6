import QtQuick
import QtQuick.Controls
import QtTest
import Quorvell

TestCase {
    id: testCase
    name: "Alert"
    when: windowShown
    visible: true
    width: 600
    height: 500

    Component {
        id: alertComponent
        Alert {}
    }

    SignalSpy {
        id: confirmSpy
        signalName: "confirm"
    }

    function openAlert(properties) {
        const alert = alertComponent.createObject(testCase, properties);
        confirmSpy.clear();
        confirmSpy.target = alert;
        alert.open();
        tryCompare(alert, "opened", true);
        return alert;
    }

    function textOf(alert, action) {
        return findChild(findChild(alert.contentItem, action), "actionText");
    }

    function test_callersTexts_data() {
        return [
            { tag: "playlist", message: "Are you sure you want to remove playlist?", color: ColorConstants.red },
            { tag: "video", message: "Are you sure you want to remove video from playlist?", color: ColorConstants.red },
            { tag: "another colour", message: "Sure?", color: ColorConstants.active },
        ];
    }

    function test_callersTexts(data) {
        const alert = openAlert({ message: data.message, confirmColor: data.color });
        compare(findChild(alert.contentItem, "alertMessage").text, data.message);
        const logo = findChild(alert.contentItem, "alertLogo");
        verify(logo.paintedWidth <= 65 && logo.paintedHeight <= 65);
        const yes = textOf(alert, "confirmAction");
        compare(yes.text, "Yes");
        compare(yes.font.weight, Font.DemiBold);
        compare(yes.color, data.color);
        const cancel = textOf(alert, "dismissAction");
        compare(cancel.text, "Cancel");
        compare(cancel.font.weight, Font.Normal);
        compare(cancel.color, ColorConstants.black);
        alert.close();
    }

    function test_yesRunsTheActionEachTimeAndStaysOpen() {
        const alert = openAlert({ message: "Are you sure you want to remove playlist?" });
        const yes = findChild(alert.contentItem, "confirmAction");
        mouseClick(yes);
        mouseClick(yes);
        compare(confirmSpy.count, 2);
        verify(alert.opened);
        alert.close();
    }

    function test_cancelOrATapOutsideCloses_data() {
        return [
            { tag: "Cancel", close: alert => mouseClick(findChild(alert.contentItem, "dismissAction")) },
            { tag: "tap outside", close: alert => mouseClick(testCase, 10, 10) },
            { tag: "back action", close: alert => keyClick(Qt.Key_Escape) },
        ];
    }

    function test_cancelOrATapOutsideCloses(data) {
        const alert = openAlert({ message: "Are you sure you want to remove video from playlist?" });
        const closed = signalSpyFor(alert);
        data.close(alert);
        tryCompare(closed, "count", 1);
        compare(confirmSpy.count, 0);
    }

    Component {
        id: spyComponent
        SignalSpy { signalName: "closed" }
    }

    function signalSpyFor(alert) {
        return createTemporaryObject(spyComponent, testCase, { target: alert });
    }
}
