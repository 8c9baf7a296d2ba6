#include "platform/signin/account_store.h"
#include "platform/signin/local_sign_in_provider.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace {

struct Run {
    QProcess::ExitStatus exitStatus = QProcess::CrashExit;
    int exitCode = -1;
    QString out;
    QString err;
};

#ifdef Q_OS_UNIX
// A pseudo-terminal: the tool gets its terminal end as its controlling
// terminal and standard streams, the test keeps both ends.
class PseudoTerminal {
public:
    PseudoTerminal()
    {
        m_controller = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (m_controller < 0 || grantpt(m_controller) != 0 || unlockpt(m_controller) != 0)
            return;
        m_terminalPath = ptsname(m_controller);
        m_terminal = open(m_terminalPath.constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    }

    ~PseudoTerminal()
    {
        if (m_terminal >= 0)
            close(m_terminal);
        if (m_controller >= 0)
            close(m_controller);
    }

    PseudoTerminal(const PseudoTerminal &) = delete;
    PseudoTerminal &operator=(const PseudoTerminal &) = delete;

    bool isOpen() const { return m_terminal >= 0; }

    // For QProcess::setChildProcessModifier: a new session whose controlling
    // terminal this is, so that Ctrl-C typed on it interrupts the tool.
    std::function<void()> attachChild() const
    {
        const QByteArray path = m_terminalPath;
        return [path] {
            setsid();
            const int fd = open(path.constData(), O_RDWR); // becomes the controlling terminal
            dup2(fd, STDIN_FILENO);
            dup2(fd, STDOUT_FILENO);
            dup2(fd, STDERR_FILENO);
            if (fd > STDERR_FILENO)
                close(fd);
        };
    }

    bool echoIsOn() const
    {
        termios settings {};
        return tcgetattr(m_terminal, &settings) == 0 && (settings.c_lflag & ECHO) != 0;
    }

    bool type(const QByteArray &bytes) const
    {
        return write(m_controller, bytes.constData(), size_t(bytes.size())) == bytes.size();
    }

    // What the tool wrote, until it holds text or the deadline passes.
    QByteArray readUntil(const QByteArray &text, QDeadlineTimer deadline)
    {
        while (!m_output.contains(text) && !deadline.hasExpired()) {
            pollfd readable {m_controller, POLLIN, 0};
            if (poll(&readable, 1, int(qMin<qint64>(deadline.remainingTime(), 100))) > 0) {
                char buffer[256];
                const ssize_t got = read(m_controller, buffer, sizeof buffer);
                if (got > 0)
                    m_output.append(buffer, got);
            }
        }
        return m_output;
    }

private:
    int m_controller = -1;
    int m_terminal = -1;
    QByteArray m_terminalPath;
    QByteArray m_output;
};
#endif

} // namespace

// Drives the real quorvell-accounts executable with its data folder in a
// temporary directory; passwords go in on standard input, as a script
// would give them.
class TestAccountsTool : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_home;

    QString accountsFile() const { return m_home->filePath(u"data/Quorvell/quorvell-admin/accounts.json"_qs); }

    // Starts the tool and hands it input as all of its standard input.
    void startWithInput(QProcess &process, const QStringList &args, const QByteArray &input)
    {
        start(process, args);
        process.write(input);
        process.closeWriteChannel();
    }

    // childSetUp runs in the child just before the tool starts.
    void start(QProcess &process, const QStringList &args, const std::function<void()> &childSetUp = {})
    {
#ifdef Q_OS_UNIX
        if (childSetUp)
            process.setChildProcessModifier(childSetUp);
#endif
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"XDG_DATA_HOME"_qs, m_home->filePath(u"data"_qs));
        env.insert(u"XDG_CONFIG_HOME"_qs, m_home->filePath(u"config"_qs));
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(QUORVELL_ACCOUNTS_TOOL), args);
    }

    Run run(const QStringList &args, const QByteArray &input = {}, const std::function<void()> &childSetUp = {})
    {
        QProcess process;
        start(process, args, childSetUp);
        process.write(input);
        process.closeWriteChannel();
        if (!process.waitForFinished(30000))
            return {};
        return {process.exitStatus(), process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }

private slots:
    void init()
    {
        m_home = std::make_unique<QTemporaryDir>();
    }

    void roundTrip()
    {
        QCOMPARE(run({u"add"_qs, u"Admin"_qs}, "first secret\n").exitCode, 0);
        QCOMPARE(run({u"add"_qs, u"admin"_qs}, "other secret\n").exitCode, 1); // names ignore case
        QCOMPARE(run({u"add"_qs, u"editor"_qs}, "second secret\n").exitCode, 0);
        QCOMPARE(run({u"list"_qs}).out, u"Admin\neditor\n"_qs);

        const Run token = run({u"token"_qs, u"admin"_qs}, "first secret\n");
        QCOMPARE(token.exitCode, 0);
        QVERIFY(QRegularExpression(u"^[A-Za-z0-9_-]{43}\n$"_qs).match(token.out).hasMatch());
        QCOMPARE(run({u"token"_qs, u"admin"_qs}, "wrong\n").exitCode, 1);

        const Run passwd = run({u"passwd"_qs, u"admin"_qs}, "new secret\n");
        QCOMPARE(passwd.exitCode, 0);
        QCOMPARE(passwd.out, u"Changed the password of admin and ended its sessions.\n"_qs);
        QCOMPARE(run({u"token"_qs, u"admin"_qs}, "first secret\n").exitCode, 1);
        QCOMPARE(run({u"token"_qs, u"admin"_qs}, "new secret\n").exitCode, 0);

        QCOMPARE(run({u"remove"_qs, u"ADMIN"_qs}).exitCode, 0);
        QCOMPARE(run({u"list"_qs}).out, u"editor\n"_qs);
        const Run again = run({u"remove"_qs, u"admin"_qs});
        QCOMPARE(again.exitCode, 1);
        QVERIFY(again.err.contains(u"no account named"_qs));
        QCOMPARE(run({u"passwd"_qs, u"admin"_qs}, "another secret\n").exitCode, 1);
    }

    // The tool is stopped by the system while it writes a larger file (the
    // file-size limit is just above the old file's size). The old file must
    // stay whole and in use, and the next change must go through.
    void aWriteCutShortLeavesThePreviousFile()
    {
#ifndef Q_OS_UNIX
        QSKIP("needs a per-process file-size limit");
#else
        QCOMPARE(run({u"add"_qs, u"admin"_qs}, "first secret\n").exitCode, 0);
        QFile file(accountsFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        file.close();

        const rlim_t limit = rlim_t(before.size()) + 16;
        const Run cut = run({u"add"_qs, u"editor"_qs}, "second secret\n", [limit] {
            const rlimit fileSize {limit, limit};
            setrlimit(RLIMIT_FSIZE, &fileSize);
        });
        QVERIFY2(cut.exitStatus == QProcess::CrashExit || cut.exitCode != 0, qPrintable(cut.out + cut.err));

        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
        file.close();
        QCOMPARE(run({u"list"_qs}).out, u"admin\n"_qs);
        QCOMPARE(run({u"token"_qs, u"admin"_qs}, "first secret\n").exitCode, 0);
        QCOMPARE(run({u"add"_qs, u"editor"_qs}, "second secret\n").exitCode, 0);
        QCOMPARE(run({u"list"_qs}).out, u"admin\neditor\n"_qs);
#endif
    }

    // Tool processes and the app's own sign-ins change the file at the same
    // time; every change reported as done must be found afterwards.
    void concurrentWritersKeepEveryChange()
    {
        for (const auto &[name, secret] :
             {std::pair {"bob", "bob secret\n"}, {"carol", "old secret\n"}, {"admin", "admin secret\n"}})
            QCOMPARE(run({u"add"_qs, QString::fromLatin1(name)}, secret).exitCode, 0);

        std::vector<std::unique_ptr<QProcess>> tools;
        const auto launch = [&](const QStringList &args, const QByteArray &input) {
            tools.push_back(std::make_unique<QProcess>());
            startWithInput(*tools.back(), args, input);
        };
        QStringList expected {u"carol"_qs, u"admin"_qs};
        for (int i = 1; i <= 8; ++i) {
            expected.append(u"user%1"_qs.arg(i));
            launch({u"add"_qs, expected.last()}, u"secret %1\n"_qs.arg(i).toUtf8());
        }
        launch({u"remove"_qs, u"bob"_qs}, {});
        launch({u"passwd"_qs, u"carol"_qs}, "new secret\n");

        LocalSignInProvider app(accountsFile());
        QList<std::pair<SignInReply::Outcome, QString>> signIns; // outcome and token
        for (int i = 0; i < 4; ++i) {
            SignInReply *reply = app.signIn(u"admin"_qs, u"admin secret"_qs);
            connect(reply, &SignInReply::finished, this, [&signIns, reply] {
                signIns.append({reply->outcome(), reply->token()});
            });
        }

        for (const auto &tool : tools) {
            QVERIFY(tool->waitForFinished(60000));
            QCOMPARE(tool->exitCode(), 0);
        }
        AccountStore store(accountsFile());
        const QDateTime now = QDateTime::currentDateTimeUtc();
        QTRY_COMPARE_WITH_TIMEOUT(signIns.size(), 4, 60000);
        for (const auto &[outcome, token] : std::as_const(signIns)) {
            QCOMPARE(outcome, SignInReply::Accepted);
            QCOMPARE(store.checkSession(token, now).outcome, SignInReply::Accepted);
        }
        QStringList listed = run({u"list"_qs}).out.split(u'\n', Qt::SkipEmptyParts);
        listed.sort();
        expected.sort();
        QCOMPARE(listed, expected);
        QCOMPARE(run({u"token"_qs, u"carol"_qs}, "old secret\n").exitCode, 1);
        QCOMPARE(run({u"token"_qs, u"carol"_qs}, "new secret\n").exitCode, 0);
        QCOMPARE(run({u"token"_qs, u"bob"_qs}, "bob secret\n").exitCode, 1);
        for (int i = 1; i <= 8; ++i)
            QCOMPARE(run({u"token"_qs, u"user%1"_qs.arg(i)}, u"secret %1\n"_qs.arg(i).toUtf8()).exitCode, 0);
    }

    // While another program holds the lock, a change waits for it, and then
    // applies itself to the file as that program left it.
    void aChangeWaitsForTheLockAndRereadsTheFile()
    {
        QCOMPARE(run({u"add"_qs, u"admin"_qs}, "first secret\n").exitCode, 0);
        QLockFile lock(accountsFile() + u".lock"_qs);
        QVERIFY(lock.tryLock(10000));
        QProcess tool;
        startWithInput(tool, {u"add"_qs, u"editor"_qs}, "second secret\n");
        // A tool that ignored the lock would be done well within this time.
        QVERIFY(!tool.waitForFinished(3000));

        // Meanwhile the lock's holder adds carol (made in a copy, then put in place).
        const QString copy = m_home->filePath(u"copy.json"_qs);
        QVERIFY(QFile::copy(accountsFile(), copy));
        QVERIFY(AccountStore(copy).add(u"carol"_qs, u"third secret"_qs).ok());
        QVERIFY(QFile::remove(accountsFile()) && QFile::copy(copy, accountsFile()));
        lock.unlock();

        QVERIFY(tool.waitForFinished(30000));
        QCOMPARE(tool.exitCode(), 0);
        QCOMPARE(run({u"list"_qs}).out, u"admin\ncarol\neditor\n"_qs);
    }

    // Failed sign-ins are counted in the file, whoever makes them; list
    // shows the names held back, accounts or not, and passwd lifts it.
    void listShowsNamesHeldBack()
    {
        QCOMPARE(run({u"add"_qs, u"admin"_qs}, "right password\n").exitCode, 0);
        AccountStore store(accountsFile());
        // An hour ahead, so that the hold-backs still stand when list runs.
        const QDateTime now = QDateTime::currentDateTimeUtc().addSecs(3600);
        for (int i = 0; i < AccountStore::freeFailures; ++i) {
            QCOMPARE(store.signIn(u"Admin"_qs, u"wrong"_qs, now).outcome, SignInReply::Refused);
            QCOMPARE(store.signIn(u"ghost"_qs, u"wrong"_qs, now).outcome, SignInReply::Refused);
        }
        const QString listed = run({u"list"_qs}).out;
        QVERIFY2(QRegularExpression(u"^admin\theld back until \\S+ after 5 failed sign-ins\n"
                                    "ghost\theld back until \\S+ after 5 failed sign-ins \\(no such account\\)\n$"_qs)
                         .match(listed)
                         .hasMatch(),
                 qPrintable(listed));
        QCOMPARE(run({u"passwd"_qs, u"admin"_qs}, "new password\n").exitCode, 0);
        QVERIFY(run({u"list"_qs}).out.startsWith(u"admin\nghost\t"_qs));
    }

    void refusesBadUse_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");

        QTest::newRow("password on the command line")
                << QStringList {u"add"_qs, u"root"_qs, u"hunter2"_qs} << QByteArray("x\n") << 2 << u"command line"_qs;
        QTest::newRow("token with a password argument")
                << QStringList {u"token"_qs, u"root"_qs, u"--password=hunter2"_qs} << QByteArray() << 2
                << u"command line"_qs;
        QTest::newRow("no command") << QStringList {} << QByteArray() << 2
                                    << u"usage: quorvell-accounts COMMAND [NAME]"_qs;
        QTest::newRow("unknown command") << QStringList {u"grant"_qs, u"root"_qs} << QByteArray() << 2
                                         << u"unknown command"_qs;
        QTest::newRow("missing name") << QStringList {u"add"_qs} << QByteArray() << 2 << u"usage"_qs;
        QTest::newRow("no password given")
                << QStringList {u"add"_qs, u"root"_qs} << QByteArray() << 1 << u"no password"_qs;
        QTest::newRow("empty password") << QStringList {u"add"_qs, u"root"_qs} << QByteArray("\n") << 2
                                        << u"at least 8 characters"_qs;
        // The rules themselves are tabled in tst_account_rules; these show
        // that both commands that set a password apply them.
        QTest::newRow("add, seven characters")
                << QStringList {u"add"_qs, u"root"_qs} << QByteArray("seven77\n") << 2 << u"at least 8 characters"_qs;
        QTest::newRow("add, the user name") << QStringList {u"add"_qs, u"rootuser"_qs} << QByteArray("ROOTUSER\n") << 2
                                            << u"must not be the user name"_qs;
        QTest::newRow("passwd, seven characters") << QStringList {u"passwd"_qs, u"root"_qs} << QByteArray("seven77\n")
                                                  << 2 << u"at least 8 characters"_qs;
        QTest::newRow("name with spaces around")
                << QStringList {u"add"_qs, u" root"_qs} << QByteArray("pw\n") << 2 << u"leading or trailing spaces"_qs;
    }

    void refusesBadUse()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, input);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        const Run result = run(args, input);
        QCOMPARE(result.exitCode, exitCode);
        QVERIFY2(result.err.contains(message), qPrintable(result.err));
        QVERIFY(!result.out.contains(u"hunter2"_qs) && !result.err.contains(u"hunter2"_qs));
        QVERIFY(!run({u"list"_qs}).out.contains(u"root"_qs));
    }

    // Decoding would turn each invalid byte into U+FFFD, so that all these
    // passwords would be one and the same.
    void refusesPasswordsThatAreNotUtf8_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QByteArray>("input");

        QTest::newRow("add, Latin-1 e acute") << u"add"_qs << QByteArray("secret\xe9\n");
        QTest::newRow("passwd, Latin-1 u umlaut") << u"passwd"_qs << QByteArray("secret\xfc\n");
        QTest::newRow("token, byte FF") << u"token"_qs << QByteArray("secret\xff\n");
        QTest::newRow("add, cut-off sequence") << u"add"_qs << QByteArray("secret\xc3\n");
        QTest::newRow("passwd, overlong slash") << u"passwd"_qs << QByteArray("secret\xc0\xaf\n");
        QTest::newRow("token, surrogate half") << u"token"_qs << QByteArray("secret\xed\xa0\x80\n");
    }

    void refusesPasswordsThatAreNotUtf8()
    {
        QFETCH(QString, command);
        QFETCH(QByteArray, input);
        const QByteArray valid = u"secret \u00e9\n"_qs.toUtf8(); // non-ASCII UTF-8 is fine
        QCOMPARE(run({u"add"_qs, u"admin"_qs}, valid).exitCode, 0);
        const QString user = command == u"add" ? u"editor"_qs : u"admin"_qs;

        const Run refused = run({command, user}, input);
        QCOMPARE(refused.exitCode, 2);
        QVERIFY2(refused.err.contains(u"The password is not valid UTF-8 text"_qs), qPrintable(refused.err));
        QVERIFY(refused.out.isEmpty());
        // Nothing was stored: the password stands, and what the decoding
        // would have made of the input signs nobody in.
        QCOMPARE(run({u"token"_qs, u"admin"_qs}, valid).exitCode, 0);
        QCOMPARE(run({u"token"_qs, user}, QString::fromUtf8(input).toUtf8()).exitCode, 1);
    }

    // Echo is off at the password prompt; a signal that ends the tool there
    // must leave the terminal echoing again, and still end it.
    void signalAtThePromptRestoresEcho_data()
    {
        QTest::addColumn<QByteArray>("typed");
        QTest::addColumn<int>("signalNumber");

        QTest::newRow("Ctrl-C") << QByteArray("\x03") << SIGINT;
        QTest::newRow("SIGINT") << QByteArray() << SIGINT;
        QTest::newRow("SIGTERM") << QByteArray() << SIGTERM;
        QTest::newRow("SIGHUP") << QByteArray() << SIGHUP;
    }

    void signalAtThePromptRestoresEcho()
    {
#ifndef Q_OS_UNIX
        QSKIP("drives the tool through a POSIX pseudo-terminal");
#else
        QFETCH(QByteArray, typed);
        QFETCH(int, signalNumber);
        PseudoTerminal terminal;
        QVERIFY(terminal.isOpen());
        QVERIFY(terminal.echoIsOn());

        QProcess tool;
        start(tool, {u"add"_qs, u"admin"_qs}, terminal.attachChild());
        QVERIFY(tool.waitForStarted(10000));
        const QByteArray prompt = terminal.readUntil("New password for admin: ", QDeadlineTimer(20000));
        QVERIFY2(prompt.contains("New password for admin: "), prompt.constData());
        QTRY_VERIFY_WITH_TIMEOUT(!terminal.echoIsOn(), 10000);

        QVERIFY(terminal.type("half a pass"));
        if (typed.isEmpty())
            QCOMPARE(kill(pid_t(tool.processId()), signalNumber), 0);
        else
            QVERIFY(terminal.type(typed));
        QVERIFY(tool.waitForFinished(20000));
        QCOMPARE(tool.exitStatus(), QProcess::CrashExit);
        QCOMPARE(tool.exitCode(), signalNumber);
        QVERIFY(terminal.echoIsOn());
#endif
    }
};

QTEST_GUILESS_MAIN(TestAccountsTool)
#include "tst_accounts_tool.moc"
