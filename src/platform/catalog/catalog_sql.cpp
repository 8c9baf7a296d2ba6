/*
 * Builds the removal of several playlist entries as one statement with fixed text.
 */
#include "platform/catalog/catalog_sql.h"

namespace CatalogSql {

QString idSet(const QList<qint64> &ids)
{
    QString set = QStringLiteral("[");
    for (qint64 id : ids) {
        // A lone bracket takes no comma: ids 4 and 7 give [4,7], none give [].
        if (set.size() > 1)
            set += u',';
        set += QString::number(id);
    }
    return set + u']';
}

QString removeEntries()
{
    return QStringLiteral("DELETE FROM entries WHERE playlist_id = ?"
                          " AND id IN (SELECT value FROM json_each(?)) RETURNING id, video_id");
}

} // namespace CatalogSql
