#pragma once

#include <QObject>

// Makes Enter and Return press the focused button, item delegate or tab as
// Space does. Qt Quick Controls 6.4 answer Space only, and a keyboard user
// expects either key to work. Installed once on the application object.
class EnterPressesButtons : public QObject {
    Q_OBJECT

public:
    // Installs the one filter of the process; further calls do nothing.
    static void install();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;
};
