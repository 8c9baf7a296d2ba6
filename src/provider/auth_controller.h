#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The app-wide authentication-state holder, made available to every screen.
// It is an observable holder: listeners connect to changed() and are told
// when notifyListeners() runs. It carries no state of its own yet; the QML
// engine makes it on first look-up and destroys it with the root.
class AuthController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit AuthController(QObject *parent = nullptr);

    Q_INVOKABLE void notifyListeners();

signals:
    void changed();
};
