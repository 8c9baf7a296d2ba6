#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

// What the catalog learns from a video file before it takes it in.
struct VideoFacts {
    qint64 durationMs = 0;
    QString container;  // the reader's name for it, such as "matroska,webm"
    QString videoCodec; // such as "h264" or "vp9"
    QSize videoSize;    // as shown: turned upright and with square pixels
    bool hasSound = false;
    QImage frame; // a picture from about a tenth into the video
};

// Reads a video file. Implementations may block: the catalog calls them off
// the GUI thread.
class VideoProbe {
public:
    virtual ~VideoProbe() = default;
    // False, with problem set for people, when the file is not a video the
    // player can show (no duration or no video track).
    virtual bool probe(const QString &file, VideoFacts *facts, QString *problem) = 0;
    // Probes after this stop soon once *cancelled turns true. A probe that
    // cannot be cut short may ignore it.
    virtual void setCancelFlag(std::shared_ptr<const std::atomic_bool> cancelled) { Q_UNUSED(cancelled); }
};

// Makes the probe a catalog checks videos with. A probe is used by one
// thread at a time.
using VideoProbeFactory = std::function<std::unique_ptr<VideoProbe>()>;
