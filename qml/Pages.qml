pragma Singleton
pragma ComponentBehavior: Bound
import QtQuick

// The screens, by address (as text: the page stack takes addresses in that
// form). Pages are pushed by address so that the
// navigator makes them in its own long-lived context: a page made from a
// component declared inside another page would break once that page is gone.
QtObject {
    readonly property string splashPage: String(Qt.resolvedUrl("view/SplashPage.qml"))
    readonly property string emailLogin: String(Qt.resolvedUrl("view/auth/EmailLogin.qml"))
    readonly property string createFirstAdministrator: String(Qt.resolvedUrl("view/auth/CreateFirstAdministrator.qml"))
    readonly property string bottomBarTab: String(Qt.resolvedUrl("view/BottomBarTab.qml"))
    readonly property string createPlaylist: String(Qt.resolvedUrl("view/CreatePlaylist.qml"))
    readonly property string detailsPlaylist: String(Qt.resolvedUrl("view/DetailsPlaylist.qml"))
    readonly property string home: String(Qt.resolvedUrl("view/Home.qml"))
    readonly property string playlist: String(Qt.resolvedUrl("view/Playlist.qml"))
    readonly property string selectedVideo: String(Qt.resolvedUrl("view/SelectedVideo.qml"))
}
