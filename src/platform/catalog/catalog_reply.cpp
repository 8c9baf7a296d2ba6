/*
 * Records how a catalog change went: progress is announced at once, while the outcome waits in a
 * closure given to finishLater, so outcome() stays Pending until that runs.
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

void CatalogReply::setProgress(int removed, int total)
{
    if (removed == m_removed && total == m_total)
        return;
    m_removed = removed;
    m_total = total;
    emit progressChanged();
}

QString CatalogReply::partlyRemoved(int removed, int total, const QString &items, const QStringList &whys)
{
    // Reasons keep the order they first appear in: whys of a, b, a are joined as "a; b".
    QStringList distinct;
    for (const QString &why : whys)
        if (!why.isEmpty() && !distinct.contains(why))
            distinct.append(why);
    return QStringLiteral("%1 of %2 %3 removed; %4 could not be: %5")
            .arg(removed)
            .arg(total)
            .arg(items)
            .arg(total - removed)
            .arg(distinct.join(u"; "_qs));
}
