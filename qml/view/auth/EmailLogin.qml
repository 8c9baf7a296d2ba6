pragma ComponentBehavior: Bound
import QtQuick
import Quorvell

// The sign-in screen.
NavigationPage {
    background: Rectangle { color: ColorConstants.white }
}
