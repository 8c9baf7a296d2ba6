#pragma once

#include <QString>

// Fills a fresh local catalog with many playlists and videos in seconds.
// The catalog tool makes the catalog (its tables through the app's own
// migrations) with one playlist, its thumbnail and one real video; every
// other playlist and entry is a row inserted in one transaction, naming
// that same thumbnail and video. So media/ holds each file once, as the
// content-addressed store would, and the catalog's check finds it in order.
struct CatalogSeed {
    QString catalogTool; // the quorvell-catalog program
    QString clip;        // a video the player opens
    QString picture;     // every playlist's thumbnail
    int playlists = 0;   // at least 2
    int entries = 0;     // over all playlists
    // The entries of the most recently changed playlist, the first one listed;
    // the others share what is left.
    int largestPlaylist = 0;

    // Makes the catalog in folder, which must not hold one yet, and checks
    // it with the tool; false, with the reason logged, when that fails.
    bool fill(const QString &folder) const;

    // The thumbnail file of the one video every entry of the catalog seeded
    // in folder names (the frame the catalog took from the clip); empty, with
    // the reason logged, when it cannot be read.
    static QString videoThumbnail(const QString &folder);
};
