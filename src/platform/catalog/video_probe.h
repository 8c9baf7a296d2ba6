#pragma once

#include <QImage>
#include <QString>

#include <functional>
#include <memory>

// What the catalog learns from a video file before it takes it in.
struct VideoFacts {
    qint64 durationMs = 0;
    QImage frame; // a picture from about a tenth into the video
};

// Opens a video file the way the player would. Implementations may block:
// the catalog calls them off the GUI thread.
class VideoProbe {
public:
    virtual ~VideoProbe() = default;
    // False, with problem set for people, when the file is not a video the
    // player can show (no duration or no video track).
    virtual bool probe(const QString &file, VideoFacts *facts, QString *problem) = 0;
};

// Makes the probe a catalog checks videos with. A probe is used by one
// thread at a time.
using VideoProbeFactory = std::function<std::unique_ptr<VideoProbe>()>;
