#include "platform/catalog/playlist_title_filter.h"

#include "platform/catalog/title_search.h"

#include <QSqlError>

#include <algorithm>

namespace {

// Trigram tokens: a shorter word cannot use the index and reads all of it.
constexpr qsizetype trigram = 3;

} // namespace

bool PlaylistTitleFilter::prepare(const QSqlDatabase &db, const QStringList &words, QString *why)
{
    m_words = words;
    m_candidates.reset();
    // Longer words first: they use the index, and a longer one is rarer.
    QStringList byCost = words;
    std::stable_sort(byCost.begin(), byCost.end(),
                     [](const QString &a, const QString &b) { return a.size() > b.size(); });
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT rowid FROM playlist_search WHERE folded GLOB ? LIMIT ?"));
    for (const QString &word : std::as_const(byCost)) {
        // A short word reads the whole index; it is worth it only when no
        // long word has narrowed the search already.
        if (word.size() < trigram && byCost.constFirst().size() >= trigram)
            break;
        query.addBindValue(TitleSearch::globPattern(word));
        query.addBindValue(fewMatches);
        if (!query.exec()) {
            *why = query.lastError().text();
            return false;
        }
        QList<qint64> ids;
        while (query.next())
            ids.append(query.value(0).toLongLong());
        if (ids.size() < fewMatches) {
            m_candidates = ids;
            return true;
        }
    }
    return true;
}

QString PlaylistTitleFilter::source()
{
    // Playlists lead, so that a walk follows playlists_by_change; the title
    // is found by its rowid, not through the trigram index.
    return QStringLiteral("playlists CROSS JOIN playlist_search ON playlist_search.rowid = playlists.id");
}

QString PlaylistTitleFilter::condition() const
{
    QStringList terms;
    if (m_candidates) {
        // Ids the index gave, so plain numbers.
        QStringList ids;
        for (const qint64 id : *m_candidates)
            ids.append(QString::number(id));
        terms.append(QStringLiteral("playlists.id IN (%1)").arg(ids.join(u',')));
    }
    // The unary plus keeps the test on each row: the index is not asked again.
    for (qsizetype i = 0; i < m_words.size(); ++i)
        terms.append(QStringLiteral("+playlist_search.folded GLOB ?"));
    return terms.join(QStringLiteral(" AND "));
}

void PlaylistTitleFilter::bindTo(QSqlQuery &query) const
{
    for (const QString &word : m_words)
        query.addBindValue(TitleSearch::globPattern(word));
}
