#include "fake_picker_service.h"

PickReply *FakePickerService::pick(Kind kind, QObject *, Count count)
{
    ++m_calls;
    m_lastKind = kind;
    m_lastCount = count;
    emit changed();
    auto *reply = new PickReply(this);
    // A reply goes once its finished signal has been through every receiver.
    connect(reply, &QObject::destroyed, this, [this] {
        ++m_answered;
        emit changed();
    });
    if (!m_nextFiles.isEmpty())
        reply->finishWithFiles(m_nextFiles, m_nextError);
    else
        reply->finish(m_nextError.isEmpty() ? m_nextFile : QUrl(), m_nextError);
    return reply;
}
