#include "log_capture.h"
#include "platform/signin/local_sign_in_provider.h"
#include "test_files.h"

#include <QDeadlineTimer>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Recognisable secrets; the '&', '+' and space show up changed in URL and
// form encodings, which are looked for too.
const QString firstPassword = u"first Tr0ub4dor&3+quorvell"_qs;
const QString secondPassword = u"second Tr0ub4dor&3+quorvell"_qs;
const QString wrongPassword = u"wrong Tr0ub4dor&3+quorvell"_qs;

// The forms a secret could be left in without being protected.
QList<QByteArray> clearFormsOf(const QString &secret)
{
    const QByteArray utf8 = secret.toUtf8();
    return {utf8, utf8.toBase64(), utf8.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals),
            utf8.toPercentEncoding(), utf8.toHex()};
}

} // namespace

// Runs everything that handles a password or a session token with
// recognisable ones (the accounts tool, sign-in and session checks, and the
// app itself starting from a stored session), then looks for them in every
// place they could be left: the log, what the programs printed, and every
// file under the user's folders.
class TestSecrets : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_home;
    // Where each piece of scanned text came from, and the text.
    QList<std::pair<QString, QByteArray>> m_seen;
    QStringList m_unexpectedExits;

    QString dataFolder() const { return m_home.filePath(u".local/share/Quorvell/quorvell-admin"_qs); }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"HOME"_qs, m_home.path());
        for (const char *name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
            env.remove(QString::fromLatin1(name));
        env.insert(u"QT_QPA_PLATFORM"_qs, u"offscreen"_qs);
        env.insert(u"QT_LOGGING_RULES"_qs, u"quorvell.*=true"_qs);
        return env;
    }

    // Runs the accounts tool; its standard output is returned and, unless it
    // is the answer asked for, scanned like everything else.
    QByteArray runTool(const QStringList &args, const QString &password, int expectedExitCode,
                       bool outputIsTheAnswer = false)
    {
        QProcess tool;
        tool.setProcessEnvironment(environment());
        tool.start(QStringLiteral(QUORVELL_ACCOUNTS_TOOL), args);
        tool.write(password.toUtf8() + '\n');
        tool.closeWriteChannel();
        const QString name = u"quorvell-accounts "_qs + args.join(u' ');
        if (!tool.waitForFinished(30000) || tool.exitCode() != expectedExitCode)
            m_unexpectedExits.append(name);
        const QByteArray out = tool.readAllStandardOutput();
        m_seen.append({name + u" (error output)"_qs, tool.readAllStandardError()});
        if (!outputIsTheAnswer)
            m_seen.append({name + u" (output)"_qs, out});
        return out.trimmed();
    }

    // A reply deletes itself once finished, so its answer is copied as it comes.
    std::pair<SignInReply::Outcome, QString> answerOf(SignInReply *reply)
    {
        std::pair<SignInReply::Outcome, QString> answer {SignInReply::Pending, {}};
        connect(reply, &SignInReply::finished, this, [&answer, reply] { answer = {reply->outcome(), reply->token()}; });
        QSignalSpy(reply, &SignInReply::finished).wait(10000);
        return answer;
    }

private slots:
    void noSecretIsLoggedPrintedOrWritten()
    {
        QVERIFY(m_home.isValid());
        QStringList secrets {firstPassword, secondPassword, wrongPassword};

        // The accounts tool, as an operator uses it.
        runTool({u"add"_qs, u"admin"_qs}, firstPassword, 0);
        runTool({u"passwd"_qs, u"admin"_qs}, secondPassword, 0);
        const QString toolToken = QString::fromLatin1(runTool({u"token"_qs, u"admin"_qs}, secondPassword, 0, true));
        QCOMPARE(toolToken.size(), 43);
        runTool({u"token"_qs, u"admin"_qs}, wrongPassword, 1);
        runTool({u"list"_qs}, {}, 0);
        QVERIFY2(m_unexpectedExits.isEmpty(), qPrintable(m_unexpectedExits.join(u", "_qs)));
        secrets.append(toolToken);

        // Sign-in and session checks in this process, every message on.
        {
            LogCapture log;
            QLoggingCategory::setFilterRules(u"quorvell.*=true"_qs);
            LocalSignInProvider provider(dataFolder() + u"/accounts.json"_qs);
            const auto [outcome, token] = answerOf(provider.signIn(u"admin"_qs, secondPassword));
            QCOMPARE(outcome, SignInReply::Accepted);
            secrets.append(token);
            QCOMPARE(answerOf(provider.signIn(u"admin"_qs, wrongPassword)).first, SignInReply::Refused);
            QCOMPARE(answerOf(provider.checkSession(token)).first, SignInReply::Accepted);
            QCOMPARE(answerOf(provider.checkSession(toolToken)).first, SignInReply::Accepted);
            QCOMPARE(answerOf(provider.checkSession(toolToken + u"x"_qs)).first, SignInReply::Refused);
            QLoggingCategory::setFilterRules({});
            QVERIFY(log.text().contains(u"admin"_qs)); // sign-in was logged, by name only
            m_seen.append({u"this process's log"_qs, log.text().toUtf8()});
        }

        // The app, started with the session the tool issued, up to its dashboard.
        const QString preferences = dataFolder() + u"/preferences.json"_qs;
        {
            QFile file(preferences);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QJsonDocument(QJsonObject {{u"qvadmin.token"_qs, toolToken}}).toJson());
        }
        QProcess app;
        app.setProcessEnvironment(environment());
        app.start(QStringLiteral(QUORVELL_APP), {});
        QByteArray appLog;
        const QDeadlineTimer deadline(60000);
        while (!appLog.contains("first frame of BottomBarTab") && app.state() != QProcess::NotRunning
               && !deadline.hasExpired()) {
            app.waitForReadyRead(200);
            appLog += app.readAllStandardError();
        }
        app.kill();
        app.waitForFinished();
        appLog += app.readAllStandardError();
        QVERIFY2(appLog.contains("first frame of BottomBarTab"), appLog.right(2000).constData());
        m_seen.append({u"quorvell-admin (error output)"_qs, appLog});
        m_seen.append({u"quorvell-admin (output)"_qs, app.readAllStandardOutput()});

        // Every file under the user's folders, except the preferences file
        // this test wrote; that one proves the scan finds a secret.
        QDirIterator files(m_home.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        int fileCount = 0;
        while (files.hasNext()) {
            const QString path = files.next();
            if (path != preferences) {
                m_seen.append({path, fileBytes(path)});
                ++fileCount;
            }
        }
        QVERIFY(fileCount >= 1); // accounts.json at least
        QVERIFY(fileBytes(preferences).contains(toolToken.toLatin1()));

        for (const QString &secret : std::as_const(secrets)) {
            for (const QByteArray &form : clearFormsOf(secret)) {
                for (const auto &[where, text] : std::as_const(m_seen))
                    QVERIFY2(!text.contains(form), qPrintable(where + u" holds "_qs + QString::fromUtf8(form)));
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestSecrets)
#include "tst_secrets.moc"
