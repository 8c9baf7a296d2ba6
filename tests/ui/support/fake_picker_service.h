#pragma once

#include "platform/media/picker_service.h"

#include <QtQml/qqmlregistration.h>

// A picker that answers at once with what the test set: nextFiles when it
// holds any (as a dialog that allowed several would), else nextFile (empty:
// the user cancelled), or nextError. answered counts the answers that every
// receiver has handled, for tests of a pick that changes nothing.
class FakePickerService : public PickerService {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by TestServices.useFakePicker().")

    Q_PROPERTY(QUrl nextFile MEMBER m_nextFile NOTIFY changed)
    Q_PROPERTY(QList<QUrl> nextFiles MEMBER m_nextFiles NOTIFY changed)
    Q_PROPERTY(QString nextError MEMBER m_nextError NOTIFY changed)
    Q_PROPERTY(int calls READ calls NOTIFY changed)
    Q_PROPERTY(int answered READ answered NOTIFY changed)
    Q_PROPERTY(Kind lastKind READ lastKind NOTIFY changed)
    Q_PROPERTY(Count lastCount READ lastCount NOTIFY changed)

public:
    using PickerService::PickerService;

    PickReply *pick(Kind kind, QObject *requester, Count count = OneFile) override;

    int calls() const { return m_calls; }
    int answered() const { return m_answered; }
    Kind lastKind() const { return m_lastKind; }
    Count lastCount() const { return m_lastCount; }

signals:
    void changed();

private:
    QUrl m_nextFile;
    QList<QUrl> m_nextFiles;
    QString m_nextError;
    int m_calls = 0;
    int m_answered = 0;
    Kind m_lastKind = Image;
    Count m_lastCount = OneFile;
};
