#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QtGlobal>

// The local catalog's tables, kept by numbered migrations. The version a
// catalog is at lives in PRAGMA user_version.
namespace CatalogSchema {

// How far apart the positions of a playlist's entries are laid when they
// are added or spread out again: a move takes the middle of its new
// neighbours' positions, so about 30 moves into one place before a spread.
constexpr qint64 positionGap = qint64(1) << 30;

// The version this build writes; a catalog at a newer one is not touched.
int currentVersion();

// Brings db from its version to currentVersion() in one transaction, with
// foreign keys off meanwhile so that a step may rebuild a table.
// False, with problem set, when that fails; nothing has changed then.
bool migrate(QSqlDatabase &db, QString *problem);

} // namespace CatalogSchema
