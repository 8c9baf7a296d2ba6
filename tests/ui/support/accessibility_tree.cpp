/*
 * Turns the accessibility tree of a window into plain lists that QML tests can compare. walk()
 * switches accessibility on and goes through the visible nodes depth first, calling back for each;
 * controls() and graphics() differ only in the roles they keep and the fields they copy. The lists
 * hold copied values, so they are snapshots and do not follow later changes in the window.
 */
#include "accessibility_tree.h"

#include <QAccessible>
#include <QJSEngine>
#include <QMetaEnum>
#include <QQuickWindow>

#include <functional>

namespace {

// A role that is not listed here is left out of controls(), but its children are still walked, so
// a button inside a plain group is found.
bool isControl(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::EditableText:
    case QAccessible::Link:
    case QAccessible::PageTab:
    case QAccessible::ListItem:
    case QAccessible::Cell:
    case QAccessible::ComboBox:
    case QAccessible::SpinBox:
    case QAccessible::Slider:
    case QAccessible::MenuItem:
        return true;
    default:
        return false;
    }
}

// Calls visit on every visible interface under window, depth first.
void walk(QQuickWindow *window, const std::function<void(QAccessibleInterface *)> &visit)
{
    // What the platform does when a screen reader turns up: controls made
    // before it set their roles and names from their texts now.
    QAccessible::setActive(true);
    // A std::function rather than auto, because the lambda has to call itself by name.
    const std::function<void(QAccessibleInterface *)> descend = [&](QAccessibleInterface *node) {
        for (int i = 0; i < node->childCount(); ++i) {
            QAccessibleInterface *child = node->child(i);
            // Skipping an invisible node skips everything below it too.
            if (!child || !child->isValid() || child->state().invisible)
                continue;
            // The parent comes before its children: a list item holding a button gives two
            // entries, the item first.
            visit(child);
            descend(child);
        }
    };
    // The window itself is not visited, only what is below it. A null window, or one without an
    // interface, gives an empty list.
    if (QAccessibleInterface *root = window ? QAccessible::queryAccessibleInterface(window) : nullptr)
        descend(root);
}

QString objectNameOf(QAccessibleInterface *node)
{
    // An interface need not have a QObject behind it; such a node gets an empty name.
    return node->object() ? node->object()->objectName() : QString();
}

} // namespace

AccessibilityTree *AccessibilityTree::create(QQmlEngine *, QJSEngine *)
{
    static AccessibilityTree instance;
    // The instance is static, so the QML engine must not take ownership and try to delete it.
    QJSEngine::setObjectOwnership(&instance, QJSEngine::CppOwnership);
    return &instance;
}

QVariantList AccessibilityTree::controls(QQuickWindow *window) const
{
    // Gives roles as text, so that a test can compare with "CheckBox" instead of a number.
    const QMetaEnum roles = QMetaEnum::fromType<QAccessible::Role>();
    QVariantList found;
    walk(window, [&](QAccessibleInterface *node) {
        if (!isControl(node->role()))
            return;
        found.append(QVariantMap {{QStringLiteral("role"), QString::fromLatin1(roles.valueToKey(node->role()))},
                                  {QStringLiteral("name"), node->text(QAccessible::Name)},
                                  {QStringLiteral("description"), node->text(QAccessible::Description)},
                                  {QStringLiteral("password"), bool(node->state().passwordEdit)},
                                  {QStringLiteral("objectName"), objectNameOf(node)}});
    });
    return found;
}

QVariantList AccessibilityTree::graphics(QQuickWindow *window) const
{
    QVariantList found;
    walk(window, [&](QAccessibleInterface *node) {
        if (node->role() != QAccessible::Graphic)
            return;
        found.append(QVariantMap {{QStringLiteral("name"), node->text(QAccessible::Name)},
                                  {QStringLiteral("objectName"), objectNameOf(node)}});
    });
    return found;
}
