#include "fake_video_probe.h"
#include "log_capture.h"
#include "peertube_test_server.h"
#include "platform/catalog/upload_job.h"
#include "platform/peertube/peertube_catalog.h"
#include "platform/peertube/peertube_sign_in_provider.h"
#include "platform/signin/local_sign_in_provider.h"
#include "test_files.h"

#include <QDeadlineTimer>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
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
    std::unique_ptr<QTemporaryDir> m_homeDir;
    QString m_homePath;
    // Where each piece of scanned text came from, and the text.
    QList<std::pair<QString, QByteArray>> m_seen;
    QStringList m_unexpectedExits;

    QString dataFolder() const { return m_homePath + u"/.local/share/Quorvell/quorvell-admin"_qs; }
    QString configFolder() const { return m_homePath + u"/.config/Quorvell/quorvell-admin"_qs; }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"HOME"_qs, m_homePath);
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

    // Writes a file under the user's folders that the scan then leaves out.
    void writeOwnFile(const QString &path, const QJsonObject &content)
    {
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(content).toJson());
    }

    // Starts the app (with whatever session its preferences hold) and keeps
    // what it printed until its dashboard is shown.
    void runAppToTheDashboard()
    {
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
    }

    // Adds every file under the user's folders to what is scanned, except
    // the ones the test wrote itself; those prove the scan finds a secret.
    void scanTheUsersFiles(const QStringList &writtenByTheTest)
    {
        QDirIterator files(m_homePath, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            if (!writtenByTheTest.contains(path))
                m_seen.append({path, fileBytes(path)});
        }
    }

    void verifyNoneHolds(const QStringList &secrets)
    {
        for (const QString &secret : secrets) {
            QVERIFY(!secret.isEmpty());
            for (const QByteArray &form : clearFormsOf(secret)) {
                for (const auto &[where, text] : std::as_const(m_seen))
                    QVERIFY2(!text.contains(form), qPrintable(where + u" holds "_qs + QString::fromUtf8(form)));
            }
        }
    }

private slots:
    void init()
    {
        m_homeDir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_homeDir->isValid());
        m_homePath = m_homeDir->path();
        m_seen.clear();
        m_unexpectedExits.clear();
    }

    void noSecretIsLoggedPrintedOrWritten()
    {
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
        writeOwnFile(preferences, {{u"qvadmin.token"_qs, toolToken}});
        runAppToTheDashboard();
        QVERIFY(!QTest::currentTestFailed());

        scanTheUsersFiles({preferences});
        QVERIFY(QFileInfo::exists(dataFolder() + u"/accounts.json"_qs));
        QVERIFY(fileBytes(preferences).contains(toolToken.toLatin1()));
        verifyNoneHolds(secrets);
    }

    // The same with a PeerTube instance: its password, its client secret and
    // every access and refresh token it issued, through sign-in, a refresh,
    // an upload (whose journal is read at every step) and the app's
    // dashboard on its catalog.
    void noPeerTubeSecretIsLoggedPrintedOrWritten()
    {
        PeerTubeTestServer server;
        QVERIFY2(server.start(false), "Node.js and the pinned packages (scripts/setup)");
        const QString settingsFile = configFolder() + u"/sign-in.json"_qs;
        writeOwnFile(settingsFile, {{u"provider"_qs, u"peertube"_qs}, {u"instance"_qs, server.instance().toString()}});
        server.post(u"/test/seed"_qs,
                    {{u"playlists"_qs,
                      QJsonArray {QJsonObject {
                              {u"displayName"_qs, u"Evening news"_qs},
                              {u"updatedAt"_qs, u"2026-12-01T10:00:00Z"_qs},
                              {u"elements"_qs, QJsonArray {QJsonObject {{u"name"_qs, u"Opening"_qs}}}}}}}});
        const QString journal = dataFolder() + u"/peertube-uploads.json"_qs;

        QString token;
        {
            LogCapture log;
            QLoggingCategory::setFilterRules(u"quorvell.*=true"_qs);
            auto session = std::make_shared<PeerTubeSession>(server.instance());
            PeerTubeSignInProvider provider(session);
            QCOMPARE(answerOf(provider.signIn(u"admin"_qs, u"wrong horse"_qs)).first, SignInReply::Refused);
            token = answerOf(provider.signIn(u"admin"_qs, u"correct horse"_qs)).second;
            QVERIFY(!token.isEmpty());
            server.post(u"/test/expire-access-tokens"_qs);
            const auto [outcome, refreshed] = answerOf(provider.checkSession(token));
            QCOMPARE(outcome, SignInReply::Accepted);
            QVERIFY(refreshed != token);
            token = refreshed;

            // A send that meets a 429 on its way, its journal read whenever it moves.
            PeerTubeCatalog catalog(
                    session, {}, [] { return std::make_unique<FakeVideoProbe>(); }, journal);
            const qint64 playlistId = qint64(server.state()[u"playlists"_qs][0][u"id"_qs].toDouble());
            server.post(u"/test/faults"_qs, {{u"put"_qs, QJsonArray {u"429"_qs}}});
            const QString video = m_homePath + u"/clip.webm"_qs;
            QVERIFY(QFile::copy(QStringLiteral(QUORVELL_FIXTURES_DIR "/media/clip-320x180.webm"), video));
            UploadJob *job = catalog.sendVideo(playlistId, video);
            int journalReads = 0;
            connect(job, &UploadJob::changed, this, [&] {
                if (QFileInfo::exists(journal)) {
                    m_seen.append({u"the upload journal while sending"_qs, fileBytes(journal)});
                    ++journalReads;
                }
            });
            QTRY_VERIFY_WITH_TIMEOUT(job->isOver(), 30000);
            QCOMPARE(job->state(), UploadJob::Done);
            QVERIFY(journalReads > 0);
            QLoggingCategory::setFilterRules({});
            m_seen.append({u"this process's log"_qs, log.text().toUtf8()});
        }

        // The app, started with the access token in its preferences, shows
        // its dashboard on the instance's catalog.
        const QString preferences = dataFolder() + u"/preferences.json"_qs;
        writeOwnFile(preferences, {{u"qvadmin.token"_qs, token}});
        runAppToTheDashboard();
        QVERIFY(!QTest::currentTestFailed());
        scanTheUsersFiles({preferences, settingsFile});

        const QJsonObject state = server.state();
        QStringList secrets {u"correct horse"_qs, u"local-client-secret"_qs};
        for (const QJsonValue &pair : state[u"issued"_qs].toArray())
            secrets += {pair[u"accessToken"_qs].toString(), pair[u"refreshToken"_qs].toString()};
        QVERIFY(secrets.size() >= 6); // the sign-in, the refresh and the app's own session
        QVERIFY(secrets.contains(token));
        verifyNoneHolds(secrets);
    }
};

QTEST_GUILESS_MAIN(TestSecrets)
#include "tst_secrets.moc"
