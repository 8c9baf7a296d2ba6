pragma ComponentBehavior: Bound
import QtQuick
import Quorvell

// The main shell of a signed-in administrator.
NavigationPage {
    background: Rectangle { color: ColorConstants.white }
}
