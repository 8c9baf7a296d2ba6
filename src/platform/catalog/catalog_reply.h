#pragma once

#include "platform/services/service_reply.h"

#include <QStringList>
#include <QtQml/qqmlregistration.h>

// The answer to one change of the catalog (see ServiceReply).
class CatalogReply : public ServiceReply {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Replies come from the catalog service.")

    Q_PROPERTY(Outcome outcome READ outcome NOTIFY finished)
    Q_PROPERTY(QString reason READ reason NOTIFY finished)
    Q_PROPERTY(qint64 id READ id NOTIFY finished)
    // For a change of several items at once (removeVideos, removePlaylists):
    // how many are gone so far, and how many were asked (each id once).
    Q_PROPERTY(int removed READ removed NOTIFY progressChanged)
    Q_PROPERTY(int total READ total NOTIFY progressChanged)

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
    int removed() const { return m_removed; }
    int total() const { return m_total; }

    // Set by the backend as a change of several items goes.
    void setProgress(int removed, int total);

    // Finishes the reply on a later turn of the event loop; later calls are ignored.
    void finish(Outcome outcome, const QString &reason = {}, qint64 id = 0);

    // What a removal of several items says when not all of them went, e.g.
    // "10 of 12 videos removed; 2 could not be: <why>" (each reason once).
    static QString partlyRemoved(int removed, int total, const QString &items, const QStringList &whys);

signals:
    void progressChanged();

private:
    Outcome m_outcome = Pending;
    QString m_reason;
    qint64 m_id = 0;
    int m_removed = 0;
    int m_total = 0;
};
