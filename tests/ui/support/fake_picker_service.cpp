#include "fake_picker_service.h"

PickReply *FakePickerService::pick(Kind kind, QObject *)
{
    ++m_calls;
    m_lastKind = kind;
    emit changed();
    auto *reply = new PickReply(this);
    reply->finish(m_nextError.isEmpty() ? m_nextFile : QUrl(), m_nextError);
    return reply;
}
