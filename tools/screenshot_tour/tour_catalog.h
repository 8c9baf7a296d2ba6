#pragma once

#include <QString>

// Fills a fresh local catalog in folder with a few playlists, pictures and
// videos from the project's own files, so that every screen of the tour has
// something real to show. Gives the id of the playlist that holds videos,
// or 0 when the catalog could not be filled.
qint64 seedTourCatalog(const QString &folder, const QString &sourceDir);
