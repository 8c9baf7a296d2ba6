pragma ComponentBehavior: Bound
import QtQuick
import Quorvell

// The rows or cards of one list chosen for an action, by id, so that they
// stay chosen as the list scrolls, loads more pages or shows rows again.
// Ctrl+click (Command on macOS) toggles one, Shift+click adds the rows
// from the one toggled last, selectAll takes every row of a model, loading
// the pages it has not shown yet.
QtObject {
    id: selection

    // id → true; replaced on every change, so that bindings on it follow.
    property var chosen: ({})
    readonly property int count: Object.keys(selection.chosen).length
    // The model row a Shift+click range starts from.
    property int anchor: -1

    function has(id: real): bool {
        return selection.chosen[String(id)] === true;
    }

    function ids(): var {
        return Object.keys(selection.chosen).map(Number);
    }

    function toggle(id: real, row: int): void {
        const next = Object.assign({}, selection.chosen);
        if (next[String(id)] === true)
            delete next[String(id)];
        else
            next[String(id)] = true;
        selection.chosen = next;
        selection.anchor = row;
    }

    // Adds the rows from the anchor to row of model (its "id" role), both ends
    // included; without an anchor, row alone.
    function extendTo(model: PagedListModel, row: int): void {
        const from = selection.anchor >= 0 ? Math.min(selection.anchor, row) : row;
        const to = selection.anchor >= 0 ? Math.max(selection.anchor, row) : row;
        const next = Object.assign({}, selection.chosen);
        for (let i = from; i <= to; ++i) {
            const values = model.get(i);
            if (values.id !== undefined)
                next[String(values.id)] = true;
        }
        selection.chosen = next;
        if (selection.anchor < 0)
            selection.anchor = row;
    }

    // Every row of model, those not loaded yet too (what names one of
    // them, for the notice when some could not be loaded).
    function selectAll(model: PagedListModel, what: string): void {
        const fetched = function (complete) {
            model.allFetched.disconnect(selection, fetched);
            const next = {};
            for (let i = 0; i < model.count; ++i)
                next[String(model.get(i).id)] = true;
            selection.chosen = next;
            if (!complete)
                NoticeBoard.post("Not every " + what + " could be loaded; " + selection.count + " selected.");
        };
        model.allFetched.connect(selection, fetched);
        model.fetchAll();
    }

    // A click on the row of id, with the keys held: Ctrl toggles it, Shift
    // takes the range up to it, and while some are chosen a plain click
    // toggles too. Whether the click was used so; if not, it opens the row.
    function click(id: real, row: int, modifiers: int, model: PagedListModel): bool {
        if (modifiers & Qt.ControlModifier)
            selection.toggle(id, row);
        else if (modifiers & Qt.ShiftModifier)
            selection.extendTo(model, row);
        else if (selection.count > 0)
            selection.toggle(id, row);
        else
            return false;
        return true;
    }

    // A long press: once some are chosen it toggles the row, as on a
    // phone. Whether it was used so; if not, it asks about removing it.
    function hold(id: real, row: int): bool {
        if (selection.count === 0)
            return false;
        selection.toggle(id, row);
        return true;
    }

    function clear(): void {
        if (selection.count > 0)
            selection.chosen = {};
        selection.anchor = -1;
    }
}
