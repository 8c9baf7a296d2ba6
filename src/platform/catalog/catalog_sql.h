#pragma once

#include <QList>
#include <QString>

// SQL of the catalog's store that more than the store runs: the benchmark
// holds the store's removal against the statement's own work.
namespace CatalogSql {

// A set of ids as one bound value: a JSON array that json_each() reads.
QString idSet(const QList<qint64> &ids);

// Takes a playlist's entries out, bound to the playlist's id and an
// idSet() of the entries; yields the id and video of each one removed.
QString removeEntries();

} // namespace CatalogSql
