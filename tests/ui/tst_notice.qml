import QtQuick
import QtTest
import Quorvell

TestCase {
    id: testCase
    name: "Notice"
    when: windowShown
    visible: true
    width: 600
    height: 400

    Component {
        id: noticeComponent
        Notice { duration: 300 }
    }

    // What a screen posts shows at the bottom, a newer message replaces
    // the one showing, and it goes once its time is up.
    function test_postedMessagesShowOneAtATimeThenGo() {
        const notice = createTemporaryObject(noticeComponent, testCase);
        const bar = findChild(notice, "noticeBar");
        verify(!bar.visible);
        NoticeBoard.post("Playlist created");
        tryVerify(() => bar.visible);
        compare(findChild(notice, "noticeText").text, "Playlist created");
        verify(bar.mapToItem(testCase, 0, bar.height).y > testCase.height - 40);
        NoticeBoard.post("Could not remove Sports: The disk is full.");
        compare(findChild(notice, "noticeText").text, "Could not remove Sports: The disk is full.");
        tryVerify(() => !bar.visible, 5000);
    }
}
