#pragma once

#include <QString>

class CatalogService;

// Fills a fresh catalog, through its service like any screen would, with a
// few playlists, pictures and videos from the project's own files, so that
// every screen of the tour has something real to show. Gives the id of the
// playlist that holds videos, or 0 when the catalog could not be filled.
qint64 seedTourCatalog(CatalogService &catalog, const QString &sourceDir);
