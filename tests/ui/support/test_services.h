#pragma once

#include "fake_catalog_service.h"
#include "fake_picker_service.h"
#include "fake_sign_in_service.h"

#include <QObject>
#include <QProcess>
#include <QUrl>

#include <QTemporaryDir>
#include <QtQml/qqmlregistration.h>
#include <memory>

class QQmlEngine;
class QJSEngine;

// Lets Qt Quick tests put the platform services into known states: a
// preferences file with given content, a sign-in service that answers as
// told.
class TestServices : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    static TestServices *create(QQmlEngine *, QJSEngine *);

    // Registers a real JSON-file preferences store over a file holding
    // content (no file at all when content is undefined) and waits until
    // it has loaded.
    Q_INVOKABLE bool usePreferencesFile(const QVariant &content);

    Q_INVOKABLE FakeSignInService *useFakeSignIn();
    Q_INVOKABLE void removeSignIn();
    Q_INVOKABLE FakePickerService *useFakePicker();

    // A catalog held in memory that answers as the test tells it.
    Q_INVOKABLE FakeCatalogService *useFakeCatalog();
    // The real local catalog in a fresh folder, with a video probe that
    // takes any file named like a video.
    Q_INVOKABLE CatalogService *useLocalCatalog();
    Q_INVOKABLE void removeCatalog();

    // Starts the OpenID Connect test server (tests/servers/oidc, password "correct
    // horse") once and registers the real OpenID Connect provider for it.
    // Returns false when the server could not be started.
    Q_INVOKABLE bool useOidcSignIn();
    // Signs in through the registered service and returns the session token
    // (empty when not accepted), as something outside the app would store it.
    Q_INVOKABLE QString sessionTokenFor(const QString &user, const QString &password);

    // Registers the real embedded provider over a fresh accounts file, and
    // makes accounts in it with the real quorvell-accounts tool (its exit
    // code is returned).
    Q_INVOKABLE void useLocalSignIn();
    Q_INVOKABLE int addAccountWithTool(const QString &user, const QString &password);

    // A file a user could pick that no reader can use, named name: "missing"
    // (no file), "empty" (zero bytes), "filled" (4 KiB of one byte, which
    // only a look inside refuses), "huge" (3 GiB of zeros, sparse), "folder"
    // (a folder of that name) or "unreadable" (a path under a regular file,
    // which no user can open).
    // Gives an empty address when the file could not be made so.
    Q_INVOKABLE QUrl hostileFile(const QString &kind, const QString &name);

private:
    TestServices() = default;

    QString dataHome() const;

    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_oidcServer;
    QUrl m_oidcIssuer;
    int m_files = 0;
    int m_dataHomes = 0;
    int m_catalogs = 0;
};
