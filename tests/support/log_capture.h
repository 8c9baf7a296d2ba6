#pragma once

#include <QStringList>
#include <QtGlobal>

// Keeps every message logged while it exists (and still passes each one on),
// so a test can look for secrets in everything the code logged.
class LogCapture {
public:
    LogCapture() : m_previous(qInstallMessageHandler(&LogCapture::capture)) { s_active = this; }
    ~LogCapture()
    {
        qInstallMessageHandler(m_previous);
        s_active = nullptr;
    }
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    const QStringList &messages() const { return m_messages; }
    QString text() const { return m_messages.join(u'\n'); }

private:
    static void capture(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        s_active->m_messages.append(message);
        s_active->m_previous(type, context, message);
    }

    static inline LogCapture *s_active = nullptr;
    QtMessageHandler m_previous;
    QStringList m_messages;
};
