#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>

// Base of the answers that platform services give asynchronously. A reply
// finishes exactly once, never before the call that made it has returned,
// so the asker has always connected to finished() in time; it deletes
// itself soon after, so receivers read it in their slot and keep no pointer.
// Services own their replies; QML only borrows them.
class ServiceReply : public QObject {
    Q_OBJECT
    QML_ANONYMOUS

    Q_PROPERTY(bool isFinished READ isFinished NOTIFY finished)

public:
    explicit ServiceReply(QObject *parent = nullptr);

    bool isFinished() const { return m_finished; }

signals:
    void finished();

protected:
    // On a later turn of the event loop: runs store (which records the
    // answer), then emits finished(). Later calls are ignored.
    void finishLater(std::function<void()> store);

private:
    bool m_finishing = false;
    bool m_finished = false;
};
