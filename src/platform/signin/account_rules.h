#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

// What the embedded provider accepts as a user name and a password, wherever
// they are typed: the accounts tool, or the app's first-administrator form.
// Each check answers with a message for people, or an empty text when the
// value is fine. Exposed to QML as the singleton AccountRules.
class AccountRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    // Characters (code points, so that a character outside the Basic
    // Multilingual Plane counts once).
    static constexpr int minPasswordLength = 8;

    // Not empty, without spaces at either end.
    Q_INVOKABLE static QString userNameProblem(const QString &user);
    // At least minPasswordLength characters, and not the user name itself
    // (in any case, as user names ignore case).
    Q_INVOKABLE static QString passwordProblem(const QString &user, const QString &password);

    static AccountRules *create(QQmlEngine *, QJSEngine *);

private:
    explicit AccountRules(QObject *parent = nullptr) : QObject(parent) { }
};
