/*
 * Checks user names and passwords without any state, so C++ calls the static methods directly and
 * only QML needs the instance from create().
 */
#include "platform/signin/account_rules.h"

#include <QJSEngine>

QString AccountRules::userNameProblem(const QString &user)
{
    // A name of blanks alone fails the first test, " ann" the second; blanks inside a name pass.
    if (user.trimmed().isEmpty() || user != user.trimmed())
        return QStringLiteral("A user name must be non-empty, without leading or trailing spaces.");
    return {};
}

QString AccountRules::passwordProblem(const QString &user, const QString &password)
{
    // Four emoji outside the Basic Multilingual Plane are eight QChars but four code points, so
    // they are too short.
    if (password.toUcs4().size() < minPasswordLength)
        return QStringLiteral("The password must have at least %1 characters.").arg(minPasswordLength);
    if (password.toCaseFolded() == user.toCaseFolded())
        return QStringLiteral("The password must not be the user name.");
    return {};
}

AccountRules *AccountRules::create(QQmlEngine *, QJSEngine *)
{
    // One process-wide instance, owned by C++ and shared by every engine.
    static AccountRules instance;
    QJSEngine::setObjectOwnership(&instance, QJSEngine::CppOwnership);
    return &instance;
}
