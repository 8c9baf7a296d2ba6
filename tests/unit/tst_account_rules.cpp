/*
 * Runs each row of a table through the bare rules, AccountStore::add, addFirstAdministrator and
 * setPassword, and expects the same message from all that apply. An empty problem means that the
 * input is acceptable. Each store works on a file of its own, so no result depends on an earlier
 * row or step.
 */
#include "platform/signin/account_rules.h"
#include "platform/signin/account_store.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

// These texts are compared whole with what the rules and the store report, so a change of wording
// there has to be made here too.
const QString badName = u"A user name must be non-empty, without leading or trailing spaces."_qs;
const QString tooShort = u"The password must have at least 8 characters."_qs;
const QString isTheName = u"The password must not be the user name."_qs;

} // namespace

// One table of names and passwords, checked against the rules themselves
// and against both ways accounts are made: the store's add and passwd (the
// accounts tool) and the first administrator (the app's embedded provider).
class TestAccountRules : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    int m_files = 0;

    // Only names a path and creates nothing, so a store opened on it starts without accounts.
    QString freshFile() { return m_dir.filePath(u"accounts-%1.json"_qs.arg(++m_files)); }

private slots:
    void newAccount_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("problem");

        QTest::newRow("eight characters") << u"admin"_qs << u"eight888"_qs << QString();
        QTest::newRow("seven characters") << u"admin"_qs << u"seven77"_qs << tooShort;
        QTest::newRow("empty password") << u"admin"_qs << QString() << tooShort;
        // Eight UTF-16 units, but four characters.
        QTest::newRow("four characters outside the BMP")
                << u"admin"_qs << u"\U0001F511\U0001F511\U0001F511\U0001F511"_qs << tooShort;
        QTest::newRow("eight accented characters")
                << u"admin"_qs << u"\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9"_qs << QString();
        // "operator" has exactly 8 characters and so passes the length rule; only the comparison
        // with the name can refuse it.
        QTest::newRow("the user name") << u"operator"_qs << u"operator"_qs << isTheName;
        QTest::newRow("the user name in another case") << u"Operator"_qs << u"OPERATOR"_qs << isTheName;
        // Only a password equal to the name is refused, not one that contains it.
        QTest::newRow("the user name and more") << u"operator"_qs << u"operator1"_qs << QString();
        // "long enough" is an acceptable password, so in the rows with a bad name only the name
        // can be at fault.
        QTest::newRow("empty name") << QString() << u"long enough"_qs << badName;
        QTest::newRow("name of spaces") << u"   "_qs << u"long enough"_qs << badName;
        QTest::newRow("name with a leading space") << u" admin"_qs << u"long enough"_qs << badName;
        QTest::newRow("name with a trailing space") << u"admin "_qs << u"long enough"_qs << badName;
        QTest::newRow("name with an inner space") << u"ad min"_qs << u"long enough"_qs << QString();
    }

    void newAccount()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, problem);

        const QString nameProblem = AccountRules::userNameProblem(user);
        // A bad name is reported before the password is looked at, so a row has one expected
        // message even if both are wrong.
        QCOMPARE(nameProblem.isEmpty() ? AccountRules::passwordProblem(user, password) : nameProblem, problem);

        const AccountStore::Result added = AccountStore(freshFile()).add(user, password);
        QCOMPARE(added.status, problem.isEmpty() ? AccountStore::Status::Ok : AccountStore::Status::InvalidInput);
        QCOMPARE(added.message, problem);

        // A second fresh file, because add has already stored user in the first one when the row
        // is valid.
        AccountStore first(freshFile());
        const AccountStore::Answer created =
                first.addFirstAdministrator(user, password, QDateTime::currentDateTimeUtc());
        QCOMPARE(created.outcome, problem.isEmpty() ? SignInReply::Accepted : SignInReply::Refused);
        QCOMPARE(created.reason, problem);
        QStringList users;
        // Listing must succeed after a refusal too, and then give no names: a refused
        // administrator leaves no account behind.
        QVERIFY(first.list(&users).ok());
        QCOMPARE(users, problem.isEmpty() ? QStringList {user} : QStringList {});

        // passwd checks the password alone: the account is named already.
        if (nameProblem.isEmpty()) {
            // The fresh file holds no account, so an acceptable password gets as far as
            // NoSuchAccount. "seven77" gives InvalidInput instead, which shows that the password
            // is judged before the missing account is reported.
            const AccountStore::Result changed = AccountStore(freshFile()).setPassword(user, password);
            QCOMPARE(changed.status,
                     problem.isEmpty() ? AccountStore::Status::NoSuchAccount : AccountStore::Status::InvalidInput);
            if (!problem.isEmpty())
                QCOMPARE(changed.message, problem);
        }
    }
};

// The test needs no windows, so it runs on a QCoreApplication without a display.
QTEST_GUILESS_MAIN(TestAccountRules)
#include "tst_account_rules.moc"
