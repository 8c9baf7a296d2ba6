#include "fake_picker_service.h"

PickReply *FakePickerService::pick(Kind kind, QObject *)
{
    ++m_calls;
    m_lastKind = kind;
    emit changed();
    auto *reply = new PickReply(this);
    // A reply goes once its finished signal has been through every receiver.
    connect(reply, &QObject::destroyed, this, [this] {
        ++m_answered;
        emit changed();
    });
    reply->finish(m_nextError.isEmpty() ? m_nextFile : QUrl(), m_nextError);
    return reply;
}
