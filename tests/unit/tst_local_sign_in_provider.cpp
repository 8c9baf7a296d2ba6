/*
 * Exercises sign-in against an accounts file, mostly through the asynchronous replies of
 * LocalSignInProvider, and through AccountStore on the same file where a test needs a chosen time
 * or a change behind the provider's back. Each test starts from a fresh file with one account and
 * a new provider. The helpers wait for a reply's finished signal and hand back its outcome, reason
 * or token. Tokens and log messages gather over the whole run, so that the last step can search
 * for secrets that leaked. A reply has to reach a helper before it finishes, because a signal
 * already sent is not seen again.
 */
#include "log_capture.h"
#include "platform/signin/account_rules.h"
#include "platform/signin/local_sign_in_provider.h"
#include "test_files.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_LINUX
#include <sys/inotify.h>
#include <unistd.h>
#endif

namespace {

// The credentials test upper-cases this to get a wrong password, so it has to keep some lower-case
// letters.
const QString password = u"correct horse battery staple"_qs;
// Compared whole with the reason in a reply, so it has to match the provider's wording to the
// letter.
const QString administratorExists = u"An administrator already exists; sign in instead."_qs;

} // namespace

// Qt Test runs init() before every test function and again before every row of a _data table,
// while initTestCase() and cleanupTestCase() run once, first and last. What has to be fresh for a
// test therefore belongs in init(), and what is judged over the whole run, the log and the issued
// tokens, stays out of it.
class TestLocalSignInProvider : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<LogCapture> m_log;
    QTemporaryDir m_dir;
    // Goes up with every file name handed out and is never reset, so no two tests share an
    // accounts file although they share m_dir.
    int m_files = 0;
    QString m_accountsFile;
    std::unique_ptr<LocalSignInProvider> m_provider;
    QStringList m_issuedTokens;

    // Waits for the reply and returns its outcome; collects issued tokens.
    SignInReply::Outcome answerOf(SignInReply *reply, int timeoutMs = 10000)
    {
        // The spy is only there to wait on. Outcome and token are copied while the signal is being
        // delivered, so nothing here touches the reply once the wait is over.
        QSignalSpy finished(reply, &SignInReply::finished);
        SignInReply::Outcome outcome = SignInReply::Pending;
        QString token;
        connect(reply, &SignInReply::finished, this, [&] {
            outcome = reply->outcome();
            token = reply->token();
        });
        // Pending doubles as the timeout result: a reply that never finishes fails a comparison
        // with Accepted or Refused instead of hanging the test.
        if (!finished.wait(timeoutMs))
            return SignInReply::Pending;
        // An empty token must stay out of the list: every text contains the empty string, so
        // cleanupTestCase() would report a leak that is none.
        if (!token.isEmpty())
            m_issuedTokens.append(token);
        return outcome;
    }

    QString signInForToken(const QString &user, const QString &secret)
    {
        QString token;
        SignInReply *reply = m_provider->signIn(user, secret);
        connect(reply, &SignInReply::finished, this, [&] { token = reply->token(); });
        QSignalSpy(reply, &SignInReply::finished).wait(10000);
        m_issuedTokens.append(token);
        return token;
    }

    // The outcome of a reply, with its reason.
    std::pair<SignInReply::Outcome, QString> answerWithReason(SignInReply *reply)
    {
        QString reason;
        // Connected before answerOf() starts waiting, since the reason is picked up from the same
        // single signal that ends that wait.
        connect(reply, &SignInReply::finished, this, [&reason, reply] { reason = reply->reason(); });
        const SignInReply::Outcome outcome = answerOf(reply);
        return {outcome, reason};
    }

    static QStringList usersIn(const QString &file)
    {
        QStringList users;
        AccountStore(file).list(&users);
        return users;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_log = std::make_unique<LogCapture>();
    }

    void cleanupTestCase()
    {
        // Neither a password nor a token ever reaches the log or the file.
        QVERIFY(!m_issuedTokens.isEmpty());
        const QString log = m_log->text();
        m_log.reset();
        QVERIFY(!log.contains(password));
        // The check for a non-empty list above keeps this loop from passing without having looked
        // for anything.
        for (const QString &token : std::as_const(m_issuedTokens)) {
            QVERIFY(!log.contains(token));
            QVERIFY(!fileBytes(m_accountsFile).contains(token.toLatin1()));
        }
        QVERIFY(!fileBytes(m_accountsFile).contains(password.toUtf8()));
    }

    void init()
    {
        m_accountsFile = m_dir.filePath(QStringLiteral("accounts-%1.json").arg(++m_files));
        // Stored with a capital letter on purpose: most tests sign in as "admin" or "ADMIN" and so
        // depend on names matching whatever their case.
        QVERIFY(AccountStore(m_accountsFile).add(u"Admin"_qs, password).ok());
        m_provider = std::make_unique<LocalSignInProvider>(m_accountsFile);
    }

    void signInIssuesASessionThatIsAccepted()
    {
        const QString token = signInForToken(u"admin"_qs, password);
        // 32 bytes are 256 bits at 6 bits a character: 42 characters hold 252 of them and a 43rd
        // carries the last 4.
        QCOMPARE(token.size(), 43); // 32 bytes, base64url without padding
        QCOMPARE(answerOf(m_provider->checkSession(token)), SignInReply::Accepted);
        // A valid token with one character added has to fail, so a match on the beginning alone is
        // not enough.
        QCOMPARE(answerOf(m_provider->checkSession(token + u"x"_qs)), SignInReply::Refused);
        QCOMPARE(answerOf(m_provider->checkSession(QString())), SignInReply::Refused);
#ifdef Q_OS_UNIX
        // Only the bits of group and others are masked out and compared with none; what the owner
        // may do is left open.
        const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
        QCOMPARE(QFile::permissions(m_accountsFile) & others, QFileDevice::Permissions());
#endif
    }

    void credentials_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("secret");
        QTest::addColumn<SignInReply::Outcome>("outcome");

        QTest::newRow("exact") << u"Admin"_qs << password << SignInReply::Accepted;
        QTest::newRow("user name in another case") << u"ADMIN"_qs << password << SignInReply::Accepted;
        QTest::newRow("password in another case") << u"Admin"_qs << password.toUpper() << SignInReply::Refused;
        QTest::newRow("wrong password") << u"Admin"_qs << u"nope"_qs << SignInReply::Refused;
        QTest::newRow("empty password") << u"Admin"_qs << QString() << SignInReply::Refused;
        QTest::newRow("unknown user") << u"root"_qs << password << SignInReply::Refused;
        // Case is the only freedom a name has: surrounding space is not trimmed away to find the
        // account.
        QTest::newRow("user name with a trailing space") << u"Admin "_qs << password << SignInReply::Refused;
    }

    void credentials()
    {
        QFETCH(QString, user);
        QFETCH(QString, secret);
        QFETCH(SignInReply::Outcome, outcome);
        QCOMPARE(answerOf(m_provider->signIn(user, secret)), outcome);
    }

    void unknownUserLooksLikeAWrongPassword()
    {
        QString wrongReason, unknownReason;
        QElapsedTimer clock;

        clock.start();
        SignInReply *wrong = m_provider->signIn(u"Admin"_qs, u"nope"_qs);
        connect(wrong, &SignInReply::finished, this, [&] { wrongReason = wrong->reason(); });
        QCOMPARE(answerOf(wrong), SignInReply::Refused);
        // restart() returns the time so far and starts again from zero, so the second measurement
        // does not include the first.
        const qint64 wrongMs = clock.restart();

        SignInReply *unknown = m_provider->signIn(u"nobody"_qs, u"nope"_qs);
        connect(unknown, &SignInReply::finished, this, [&] { unknownReason = unknown->reason(); });
        QCOMPARE(answerOf(unknown), SignInReply::Refused);
        const qint64 unknownMs = clock.elapsed();

        // The same words for both cases, so the answer does not tell which names exist. The time
        // is compared in one direction only: if the wrong password took 200 ms, the unknown name
        // has to take at least 50 ms, and may take longer.
        QCOMPARE(unknownReason, wrongReason);
        // Both pay for a full key derivation; a shortcut would answer at
        // once. The margin is wide so a busy machine does not fail it.
        QVERIFY2(unknownMs * 4 >= wrongMs, qPrintable(u"%1 ms vs %2 ms"_qs.arg(unknownMs).arg(wrongMs)));
    }

    void throttleDelays_data()
    {
        QTest::addColumn<int>("failures");
        QTest::addColumn<qint64>("delayMs");

        QTest::newRow("first failures are free") << 4 << qint64(0);
        // From the fifth failure the delay is 1000 ms doubled for each further one: 6 gives 2000
        // and 8 gives 8000. 13 would give 256000, still under the cap, and 14 would give 512000,
        // which is cut to 300000.
        QTest::newRow("after five") << 5 << qint64(1000);
        QTest::newRow("doubling") << 6 << qint64(2000);
        QTest::newRow("doubling again") << 8 << qint64(8000);
        QTest::newRow("capped at five minutes") << 14 << qint64(300000);
        // Doubling 495 times would not fit in a qint64, so this row catches a delay that is
        // computed in full before it is capped.
        QTest::newRow("stays capped") << 500 << qint64(300000);
    }

    void throttleDelays()
    {
        QFETCH(int, failures);
        QFETCH(qint64, delayMs);
        QCOMPARE(AccountStore::throttleDelay(failures).count(), delayMs);
    }

    // The count is per name and kept in the accounts file: a new provider
    // (the app started again) still holds "admin" back, and not "editor".
    void repeatedFailuresHoldBackTheAnswerAcrossRestartsUntilASuccess()
    {
        QVERIFY(AccountStore(m_accountsFile).add(u"editor"_qs, password).ok());
        // Marks where this test's messages begin, as the captured log also holds those of earlier
        // tests.
        const qsizetype start = m_log->messages().size();
        // Each answer is awaited before the next attempt, so every failure is on record when the
        // following one is judged.
        for (int i = 0; i < AccountStore::freeFailures; ++i)
            QCOMPARE(answerOf(m_provider->signIn(u"admin"_qs, u"guess"_qs)), SignInReply::Refused);
        m_provider = std::make_unique<LocalSignInProvider>(m_accountsFile);

        // The sixth attempt, even with the right password, waits about a
        // second; another name answers meanwhile.
        QElapsedTimer clock;
        clock.start();
        // The failures were made as "admin" and this attempt is made as "ADMIN": both spellings
        // have to share one count.
        SignInReply *held = m_provider->signIn(u"ADMIN"_qs, password);
        QSignalSpy heldFinished(held, &SignInReply::finished);
        QCOMPARE(answerOf(m_provider->signIn(u"editor"_qs, password)), SignInReply::Accepted);
        // Shows that "editor" was answered during the wait, and also that the held reply has not
        // finished yet, which answerOf() needs in order to see its signal.
        QCOMPARE(heldFinished.size(), 0);
        QCOMPARE(answerOf(held, 5000), SignInReply::Accepted);
        // The second runs from the last failure, which lies a little before the clock was started,
        // so slightly less than 1000 ms may be measured here.
        QVERIFY2(clock.elapsed() >= 900, qPrintable(QString::number(clock.elapsed())));
        const QString log = m_log->messages().mid(start).join(u'\n');
        QVERIFY(log.contains(u"Holding back the answer for \"ADMIN\""_qs));
        QVERIFY(!log.contains(u"Holding back the answer for \"editor\""_qs));

        // The success reset the count.
        const qsizetype before = m_log->messages().size();
        // Two guesses are needed. Had the count stayed at five, its one-second hold would just
        // have run out and the first guess would pass unhindered; as the sixth failure it would
        // then hold back the second for two seconds.
        QCOMPARE(answerOf(m_provider->signIn(u"admin"_qs, u"guess"_qs)), SignInReply::Refused);
        QCOMPARE(answerOf(m_provider->signIn(u"admin"_qs, u"guess"_qs)), SignInReply::Refused);
        QVERIFY(!m_log->messages().mid(before).join(u'\n').contains(u"Holding back"_qs));
    }

    // Attempts made together all pass the provider's wait before any of them
    // has failed; the store itself refuses a name while it is held back.
    void theStoreRefusesANameWhileItIsHeldBack()
    {
        // Works on the store directly, which takes the time of an attempt as an argument, so no
        // real waiting is needed to get past the hold.
        AccountStore store(m_accountsFile);
        const QDateTime now = QDateTime::currentDateTimeUtc();
        for (int i = 0; i < AccountStore::freeFailures; ++i)
            QCOMPARE(store.signIn(u"admin"_qs, u"guess"_qs, now).outcome, SignInReply::Refused);
        // A second from the last failure, which came a derivation after it was asked.
        const QDateTime until = store.holdBackEnd(u"ADMIN"_qs, now);
        QVERIFY(until >= now.addSecs(1));
        QCOMPARE(store.signIn(u"admin"_qs, password, until.addSecs(-30)).outcome, SignInReply::Refused);
        // Asked for exactly the end of the hold: that moment no longer belongs to it.
        const AccountStore::Answer later = store.signIn(u"admin"_qs, password, until);
        QCOMPARE(later.outcome, SignInReply::Accepted);
        m_issuedTokens.append(later.token);
    }

    // A name's failures are forgotten a day after the last one: one more
    // failure then starts a new count instead of holding the name back.
    void failuresAreForgottenADayAfterTheLast_data()
    {
        QTest::addColumn<qint64>("laterSecs");
        QTest::addColumn<int>("counted");
        const qint64 day = std::chrono::seconds(AccountStore::failureMemory).count();
        // Four failures come first, then one more after the given time. Short of a day it makes
        // the count 4 + 1 = 5; past a day it starts again at 1.
        QTest::newRow("a minute short of a day") << day - 60 << AccountStore::freeFailures;
        QTest::newRow("a minute past a day") << day + 60 << 1;
    }

    void failuresAreForgottenADayAfterTheLast()
    {
        QFETCH(qint64, laterSecs);
        QFETCH(int, counted);
        AccountStore store(m_accountsFile);
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // Stops one short of the limit. Four failures bring no delay, so the later attempt is
        // judged on its password and not refused for being held back.
        for (int i = 0; i + 1 < AccountStore::freeFailures; ++i)
            QCOMPARE(store.signIn(u"admin"_qs, u"guess"_qs, now).outcome, SignInReply::Refused);
        const QDateTime later = now.addSecs(laterSecs);
        QCOMPARE(store.signIn(u"admin"_qs, u"guess"_qs, later).outcome, SignInReply::Refused);
        QList<AccountStore::HeldBack> names;
        // A single failure earns no delay, so a hold from it would end the moment it began. Asking
        // as of a second earlier keeps the name listed in that row too.
        QVERIFY(store.heldBack(later.addSecs(-1), &names).ok());
        QCOMPARE(names.size(), 1);
        QCOMPARE(names.first().failures, counted);
    }

    void sessionEndsWhenItExpiresItsPasswordChangesOrItsAccountGoes()
    {
        const QString token = signInForToken(u"admin"_qs, password);
        // Taken after the sign-in, so the session is at least as old as the clocks below make it:
        // still good after 11 hours, over a minute past 12.
        const QDateTime start = QDateTime::currentDateTimeUtc();

        m_provider->setClock([start] { return start.addSecs(11 * 3600); });
        QCOMPARE(answerOf(m_provider->checkSession(token)), SignInReply::Accepted);
        m_provider->setClock([start] { return start.addSecs(12 * 3600 + 60); });
        QCOMPARE(answerOf(m_provider->checkSession(token)), SignInReply::Refused);

        // Back to real time before the next sign-in, or the new session would be issued and judged
        // by a clock standing 12 hours ahead.
        m_provider->setClock([] { return QDateTime::currentDateTimeUtc(); });
        const QString beforeNewPassword = signInForToken(u"admin"_qs, password);
        QCOMPARE(answerOf(m_provider->checkSession(beforeNewPassword)), SignInReply::Accepted);
        // The password is set to the same value, so it is the setting itself that ends sessions,
        // not a difference between old and new.
        QVERIFY(AccountStore(m_accountsFile).setPassword(u"admin"_qs, password).ok());
        QCOMPARE(answerOf(m_provider->checkSession(beforeNewPassword)), SignInReply::Refused);

        const QString second = signInForToken(u"admin"_qs, password);
        QCOMPARE(answerOf(m_provider->checkSession(second)), SignInReply::Accepted);
        QVERIFY(AccountStore(m_accountsFile).remove(u"ADMIN"_qs).ok());
        QCOMPARE(answerOf(m_provider->checkSession(second)), SignInReply::Refused);
        // A new account of the same name does not revive old sessions.
        QVERIFY(AccountStore(m_accountsFile).add(u"admin"_qs, password).ok());
        QCOMPARE(answerOf(m_provider->checkSession(second)), SignInReply::Refused);
    }

    // Only while the file has no account at all: then the account is made
    // and signed in as a sign-in would be, and the offer ends.
    void firstAdministratorIsMadeOnceAndSignedIn()
    {
        // The directory does not exist yet either, so creating the account has to create it too.
        const QString file = m_dir.filePath(u"first-%1/accounts.json"_qs.arg(++m_files));
        LocalSignInProvider provider(file);
        // Polled because the provider may learn the state of the file only after its constructor
        // has returned.
        QTRY_VERIFY(provider.canCreateFirstAdministrator());

        const auto [badOutcome, badReason] =
                answerWithReason(provider.createFirstAdministrator(u"admin"_qs, u"admin"_qs));
        QCOMPARE(badOutcome, SignInReply::Refused);
        QCOMPARE(badReason, AccountRules::passwordProblem(u"admin"_qs, u"admin"_qs));
        // A refusal by the password rules has to come before anything is written, or the offer
        // would be lost to a failed attempt.
        QVERIFY(!QFile::exists(file));

        const qsizetype tokens = m_issuedTokens.size();
        QCOMPARE(answerOf(provider.createFirstAdministrator(u"Admin"_qs, password)), SignInReply::Accepted);
        // answerOf() adds a token only if the reply carried one, so one more entry shows that
        // creating the account also opened a session.
        QCOMPARE(m_issuedTokens.size(), tokens + 1);
        QCOMPARE(answerOf(provider.checkSession(m_issuedTokens.last())), SignInReply::Accepted);
        QTRY_VERIFY(!provider.canCreateFirstAdministrator());

        // A screen still showing the offer asks again: refused, nothing changes.
        const QByteArray before = fileBytes(file);
        // Name and password differ from the refused pair above, so the reason can only be the
        // existing account.
        const auto [outcome, reason] = answerWithReason(provider.createFirstAdministrator(u"other"_qs, password));
        QCOMPARE(outcome, SignInReply::Refused);
        QCOMPARE(reason, administratorExists);
        QCOMPARE(fileBytes(file), before);
        QCOMPARE(answerOf(provider.signIn(u"admin"_qs, password)), SignInReply::Accepted);
        QVERIFY(!fileBytes(file).contains(password.toUtf8()));
    }

    // The provider offered the first administrator while the file was
    // empty; the real accounts tool then made an account. The provider
    // decides on the file as it is when it holds the lock: it refuses and
    // keeps the tool's account.
    void anAccountTheToolMadeMeanwhileWins()
    {
        QTemporaryDir home;
        // The tool is given home as its data directory and finds the file by itself, so this path
        // has to be the one it builds below that directory.
        const QString file = home.filePath(u"Quorvell/quorvell-admin/accounts.json"_qs);
        LocalSignInProvider provider(file);
        QTRY_VERIFY(provider.canCreateFirstAdministrator());

        QProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"XDG_DATA_HOME"_qs, home.path());
        tool.setProcessEnvironment(env);
        tool.start(QStringLiteral(QUORVELL_ACCOUNTS_TOOL), {u"add"_qs, u"editor"_qs});
        tool.write("editor password\n");
        // Ends the tool's input after the password line, so it cannot sit waiting for more.
        tool.closeWriteChannel();
        QVERIFY(tool.waitForFinished(30000));
        QCOMPARE(tool.exitCode(), 0);
        const QByteArray toolsFile = fileBytes(file);
        // The outdated offer is the very state this test needs: the refusal below then has to come
        // from a new look at the file, not from what the provider remembered.
        QVERIFY(provider.canCreateFirstAdministrator()); // nothing told it yet

        const auto [outcome, reason] = answerWithReason(provider.createFirstAdministrator(u"root"_qs, password));
        QCOMPARE(outcome, SignInReply::Refused);
        QCOMPARE(reason, administratorExists);
        QCOMPARE(fileBytes(file), toolsFile);
        QCOMPARE(usersIn(file), QStringList {u"editor"_qs});
        QTRY_VERIFY(!provider.canCreateFirstAdministrator());
        QCOMPARE(answerOf(provider.signIn(u"editor"_qs, u"editor password"_qs)), SignInReply::Accepted);
    }

    // An account written while the provider waits for the lock wins: the
    // provider decides only once it holds the lock, on the file as it is then.
    void anAccountWrittenWhileTheLockIsHeldWins()
    {
#ifdef Q_OS_LINUX
        QTemporaryDir home;
        const QString file = home.filePath(u"accounts.json"_qs);
        const QString other = home.filePath(u"other.json"_qs);
        // Prepared in a second file beforehand, so that putting the account in place later is a
        // mere copy and needs neither the lock nor a key derivation.
        QVERIFY(AccountStore(other).add(u"editor"_qs, password).ok());
        LocalSignInProvider provider(file);
        QTRY_VERIFY(provider.canCreateFirstAdministrator());

        // Has to be the name the provider locks, or the two would never meet and the wait below
        // would time out.
        QLockFile lock(file + u".lock"_qs);
        QVERIFY(lock.tryLock(0));
        // The provider opens the lock file to see who holds it once it is
        // waiting for it: by then any look it took at the accounts is done.
        const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        QVERIFY(watch >= 0);
        // Set up after this test has opened the lock file itself and before the provider is asked,
        // so the first open reported is the provider's.
        QVERIFY(inotify_add_watch(watch, QFile::encodeName(file + u".lock"_qs).constData(), IN_OPEN) >= 0);
        SignInReply *reply = provider.createFirstAdministrator(u"root"_qs, password);
        bool opened = false;
        // Reading uses up the event, and the polling macro may evaluate its condition again after
        // it came true. Remembering the result keeps the answer true; without an event the
        // non-blocking read returns at once and the polling goes on.
        const auto lookedAtTheLock = [watch, &opened] {
            char events[4096];
            opened = opened || ::read(watch, events, sizeof events) > 0;
            return opened;
        };
        QTRY_VERIFY_WITH_TIMEOUT(lookedAtTheLock(), 20000);
        ::close(watch);
        // QFile::copy() does not overwrite, so this also fails if the provider has already written
        // accounts of its own.
        QVERIFY(QFile::copy(other, file));
        // Released only after the copy: from here on the provider can take the lock, and it finds
        // the other account in place.
        lock.unlock();

        const auto [outcome, reason] = answerWithReason(reply);
        QCOMPARE(outcome, SignInReply::Refused);
        QCOMPARE(reason, administratorExists);
        QCOMPARE(usersIn(file), QStringList {u"editor"_qs});
#else
        QSKIP("Needs inotify to see the provider wait for the lock.");
#endif
    }

    // A damaged file is the service's fault, not the user's: the answer is
    // "unreachable" with the reason, and no failure is counted.
    void damagedFileAnswersUnreachableAndIsNeverRewritten_data()
    {
        QTest::addColumn<QByteArray>("content");
        // Each row breaks at a different depth: text cut off in the middle, valid JSON of the
        // wrong shape, the right shape with another format number, and an account whose salt
        // cannot be decoded.
        QTest::newRow("not JSON") << QByteArray("{\"format\": 1, \"accounts\": [");
        QTest::newRow("array") << QByteArray("[]");
        QTest::newRow("unknown format") << QByteArray(R"({"format": 2, "accounts": [], "sessions": []})");
        QTest::newRow("salt not base64") << QByteArray(
                R"({"format":1,"accounts":[{"user":"a","salt":"***","iterations":1,"hash":"AAAA"}],"sessions":[]})");
    }

    void damagedFileAnswersUnreachableAndIsNeverRewritten()
    {
        QFETCH(QByteArray, content);
        // Fetched while the file is still good, so that checking it later asks about a session
        // that was really issued.
        const QString token = signInForToken(u"admin"_qs, password);
        {
            // The inner scope closes the file, and so writes it out, before the provider reads it.
            QFile file(m_accountsFile);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(content);
        }
        // Each call accounts for one message, and an announced message that does not come fails
        // the test. The count has to equal the number of sign-ins below, one more than the free
        // failures: had they been counted, the last would be held back and logged as such.
        for (int i = 0; i <= AccountStore::freeFailures; ++i)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"not accepted: The accounts file .* is damaged"_qs));
        const qsizetype start = m_log->messages().size();
        for (int i = 0; i <= AccountStore::freeFailures; ++i) {
            SignInReply *reply = m_provider->signIn(u"admin"_qs, password);
            QString reason;
            connect(reply, &SignInReply::finished, this, [&] { reason = reply->reason(); });
            QCOMPARE(answerOf(reply), SignInReply::Unreachable);
            QVERIFY2(reason.contains(u"is damaged"_qs), qPrintable(reason));
        }
        QTest::ignoreMessage(
                QtWarningMsg,
                QRegularExpression(u"First administrator \"root\" not created: The accounts file .* is damaged"_qs));
        const auto [created, why] = answerWithReason(m_provider->createFirstAdministrator(u"root"_qs, password));
        QCOMPARE(created, SignInReply::Unreachable);
        QVERIFY2(why.contains(u"is damaged"_qs), qPrintable(why));
        QCOMPARE(answerOf(m_provider->checkSession(token)), SignInReply::Unreachable);
        // Not offered over a file that cannot be read: it is never overwritten.
        QVERIFY(!m_provider->canCreateFirstAdministrator());
        QVERIFY(!m_log->messages().mid(start).join(u'\n').contains(u"Holding back"_qs));
        AccountStore store(m_accountsFile);
        // The store refuses to change the file when used directly as well, and the bytes compared
        // last show that none of the attempts above touched it.
        QCOMPARE(store.add(u"other"_qs, password).status, AccountStore::Status::Unusable);
        QCOMPARE(store.remove(u"admin"_qs).status, AccountStore::Status::Unusable);
        QCOMPARE(fileBytes(m_accountsFile), content);
    }
};

// Supplies a main() with a core application, whose event loop the signal waits need, but no GUI.
// The include after it is needed because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestLocalSignInProvider)
#include "tst_local_sign_in_provider.moc"
