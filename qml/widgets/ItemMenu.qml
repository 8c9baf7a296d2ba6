pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Material

// What can be done with a playlist row or a video card, opened by a right
// click, the Menu key or Shift+F10: open it, edit it (where it can be
// edited) and remove it (which asks first, as a long press does).
Menu {
    id: menu
    objectName: "itemMenu"

    property bool canEdit: false

    signal openChosen()
    signal editChosen()
    signal removeChosen()

    // Opens the menu at point (in the item's coordinates), or below the
    // item's top-left corner when opened from the keyboard.
    function openAt(item: Item, point: point): void {
        menu.popup(item, point);
    }

    MenuItem {
        objectName: "openItem"
        text: "Open"
        onTriggered: menu.openChosen()
    }
    MenuItem {
        objectName: "editItem"
        text: "Edit"
        visible: menu.canEdit
        height: visible ? implicitHeight : 0
        onTriggered: menu.editChosen()
    }
    MenuItem {
        objectName: "removeItem"
        text: "Remove"
        onTriggered: menu.removeChosen()
    }
}
