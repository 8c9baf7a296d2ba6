pragma Singleton
pragma ComponentBehavior: Bound
import QtQuick

// The screens, by address (as text: the page stack takes addresses in that
// form). Pages are pushed by address so that the
// navigator makes them in its own long-lived context: a page made from a
// component declared inside another page would break once that page is gone.
QtObject {
    readonly property string splashPage: Qt.resolvedUrl("view/SplashPage.qml").toString()
    readonly property string emailLogin: Qt.resolvedUrl("view/auth/EmailLogin.qml").toString()
    readonly property string bottomBarTab: Qt.resolvedUrl("view/BottomBarTab.qml").toString()
    readonly property string home: Qt.resolvedUrl("view/Home.qml").toString()
}
