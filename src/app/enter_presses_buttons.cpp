#include "app/enter_presses_buttons.h"

#include <QCoreApplication>
#include <QKeyEvent>

void EnterPressesButtons::install()
{
    static EnterPressesButtons *installed = nullptr;
    if (installed || !QCoreApplication::instance())
        return;
    installed = new EnterPressesButtons(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(installed);
}

bool EnterPressesButtons::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) || key->modifiers() & ~Qt::KeypadModifier)
        return false;
    // Only the item the window hands its key to, never the window itself.
    if (!watched->inherits("QQuickAbstractButton"))
        return false;
    // The button's own Space handling does the rest: the press look on
    // the key going down, the click on its release.
    QKeyEvent space(event->type(), Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), key->isAutoRepeat());
    QCoreApplication::sendEvent(watched, &space);
    event->setAccepted(space.isAccepted());
    return space.isAccepted();
}
