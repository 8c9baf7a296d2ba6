pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts

// A column of input fields that are checked together, only when asked.
// Fields inside it join it by themselves.
ColumnLayout {
    id: form

    // The fields that joined, in the order they did.
    property var fields: []

    function join(field: QtObject): void {
        if (form.fields.indexOf(field) < 0)
            form.fields = form.fields.concat([field]);
    }

    function leave(field: QtObject): void {
        form.fields = form.fields.filter(joined => joined !== field);
    }

    // Runs every field's check; true only if none of them returned a message.
    function validate(): bool {
        let valid = true;
        for (let i = 0; i < form.fields.length; ++i) {
            const field = form.fields[i] as CustomFormField;
            if (field && !field.validate())
                valid = false;
        }
        return valid;
    }
}
