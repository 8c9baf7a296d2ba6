/*
 * Passes finishLater() a closure that stores the result; Pending is ignored, as it ends nothing.
 */
#include "platform/catalog/catalog_reply.h"

void CatalogReply::finish(Outcome outcome, const QString &reason, qint64 id)
{
    if (outcome == Pending)
        return;
    finishLater([this, outcome, reason, id] {
        m_outcome = outcome;
        m_reason = reason;
        m_id = id;
    });
}
