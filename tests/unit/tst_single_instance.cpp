#include "app/instance_lock.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// One app per user on a desktop: the real app, started twice with the same
// user folders, keeps one process, and the later launch asks the first to
// show its window. A first instance that was killed leaves its lock file
// and socket behind; the next launch takes them over.
class TestSingleInstance : public QObject {
    Q_OBJECT

    // Its error output goes to a file: a pipe nobody reads while the test
    // waits for another process could fill and stop the app.
    struct App {
        std::unique_ptr<QProcess> process = std::make_unique<QProcess>();
        QString logFile;

        QByteArray log() const
        {
            QFile file(logFile);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }
        bool logged(const QByteArray &text) const { return log().contains(text); }
    };

    QTemporaryDir m_home;
    QTemporaryDir m_logs;
    std::vector<std::unique_ptr<App>> m_apps;

    App &launch()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"HOME"_qs, m_home.path());
        for (const char *name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"})
            env.remove(QString::fromLatin1(name));
        env.insert(u"QT_QPA_PLATFORM"_qs, u"offscreen"_qs);
        env.insert(u"QT_LOGGING_RULES"_qs, u"quorvell.*=true"_qs);
        auto app = std::make_unique<App>();
        app->logFile = m_logs.filePath(QString::number(m_apps.size()) + u".log"_qs);
        app->process->setStandardErrorFile(app->logFile);
        app->process->setStandardOutputFile(QProcess::nullDevice());
        app->process->setProcessEnvironment(env);
        app->process->start(QStringLiteral(QUORVELL_APP), {});
        m_apps.push_back(std::move(app));
        return *m_apps.back();
    }

    QString lockFile() const { return m_home.filePath(u".local/share/Quorvell/quorvell-admin/instance.lock"_qs); }

    // The process the instance lock names as its holder, or 0.
    qint64 lockHolder() const
    {
        QFile file(lockFile());
        return file.open(QIODevice::ReadOnly) ? file.readLine().trimmed().toLongLong() : 0;
    }

    // A later launch ends at once, with success, and first logs that it
    // was asked for its window.
    void verifyALaterLaunchRaises(App &first)
    {
        QTRY_COMPARE_WITH_TIMEOUT(lockHolder(), first.process->processId(), 30000);
        App &later = launch();
        QVERIFY(later.process->waitForFinished(60000));
        QCOMPARE(later.process->exitStatus(), QProcess::NormalExit);
        QVERIFY2(later.process->exitCode() == 0, later.log().constData());
        QTRY_VERIFY_WITH_TIMEOUT(first.logged("Another launch asked for this window"), 20000);
        QCOMPARE(first.process->state(), QProcess::Running);
    }

private slots:
    // Between two holders in one process as between two processes: the
    // second is kept out while the first holds it, and takes it after.
    void theLockKeepsASecondHolderOutUntilTheFirstLetsGo()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(u"instance.lock"_qs);
        auto first = std::make_unique<InstanceLock>(path);
        QCOMPARE(first->tryLock(), InstanceLock::Taken);
        InstanceLock second(path);
        QCOMPARE(second.tryLock(), InstanceLock::Held);
        first.reset();
        QCOMPARE(second.tryLock(), InstanceLock::Taken);

        InstanceLock nowhere(folder.filePath(u"missing/instance.lock"_qs));
        QCOMPARE(nowhere.tryLock(), InstanceLock::Unusable);
        QVERIFY(!nowhere.problem().isEmpty());
    }

    void cleanup()
    {
        for (const auto &app : m_apps) {
            app->process->kill();
            app->process->waitForFinished();
        }
        m_apps.clear();
    }

    void aLaterLaunchRaisesTheOneInstanceEvenAfterAKill()
    {
        App &first = launch();
        verifyALaterLaunchRaises(first);
        if (QTest::currentTestFailed())
            return;

        // Killed, it leaves its lock and its socket behind.
        first.process->kill();
        QVERIFY(first.process->waitForFinished());
        QVERIFY(QFile::exists(lockFile()));

        App &next = launch();
        verifyALaterLaunchRaises(next);
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_single_instance.moc"
