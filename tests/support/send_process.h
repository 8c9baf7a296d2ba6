#pragma once

#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QUrl>

// One run of peertube-send (QUORVELL_PEERTUBE_SEND), its output read line by
// line as it comes; killed, if it still runs, when this goes.
class SendProcess {
public:
    SendProcess(const QUrl &instance, const QString &appData, const QStringList &sendArguments, const QString &password)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, &m_process, [this] {
            while (m_process.canReadLine())
                m_lines.append(QString::fromUtf8(m_process.readLine().trimmed()));
        });
        m_process.start(QStringLiteral(QUORVELL_PEERTUBE_SEND),
                        QStringList {u"--instance"_qs, instance.toString(), u"--app-data"_qs, appData} + sendArguments);
        m_process.write(password.toUtf8() + '\n');
    }

    ~SendProcess()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }

    QStringList lines() const { return m_lines; }
    QString output() const { return m_lines.join(u'\n'); }
    QProcess &process() { return m_process; }

    // The bytes the last progress line counted; -1 before there is one.
    qint64 lastProgress() const
    {
        for (auto line = m_lines.crbegin(); line != m_lines.crend(); ++line) {
            if (line->startsWith(u"PROGRESS "_qs))
                return line->section(u' ', 1, 1).toLongLong();
        }
        return -1;
    }

    bool finished() const { return m_process.state() == QProcess::NotRunning; }

    // Ended by itself with every job done.
    bool succeeded() const
    {
        return finished() && m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0
                && m_lines.contains(u"DONE"_qs);
    }

private:
    QProcess m_process;
    QStringList m_lines;
};
