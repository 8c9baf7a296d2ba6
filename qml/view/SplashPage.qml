pragma ComponentBehavior: Bound
import QtQuick
import Quorvell

// First screen of the app.
NavigationPage {
    background: Rectangle { color: ColorConstants.white }
}
