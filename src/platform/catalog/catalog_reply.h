#pragma once

#include "platform/services/service_reply.h"

#include <QtQml/qqmlregistration.h>

// The answer to one change of the catalog (see ServiceReply).
class CatalogReply : public ServiceReply {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Replies come from the catalog service.")

    Q_PROPERTY(Outcome outcome READ outcome NOTIFY finished)
    Q_PROPERTY(QString reason READ reason NOTIFY finished)
    Q_PROPERTY(qint64 id READ id NOTIFY finished)

public:
    enum Outcome {
        Pending,
        Done,
        Refused, // the request itself cannot be carried out; reason is for people
        Failed,  // the catalog could not do it; reason says why
    };
    Q_ENUM(Outcome)

    using ServiceReply::ServiceReply;

    Outcome outcome() const { return m_outcome; }
    QString reason() const { return m_reason; }
    // The id of what a done change made (a new playlist), else 0.
    qint64 id() const { return m_id; }

    // Finishes the reply on a later turn of the event loop; later calls are ignored.
    void finish(Outcome outcome, const QString &reason = {}, qint64 id = 0);

private:
    Outcome m_outcome = Pending;
    QString m_reason;
    qint64 m_id = 0;
};
