#pragma once

#include "platform/catalog/video_probe.h"

#include <chrono>

// Opens a video with Qt Multimedia as the preview's player does (a
// QMediaPlayer drawing into a QVideoSink, no sound) and takes the frame at
// about a tenth of its length. The player runs on a thread of its own while
// the caller waits, so the caller should not be the GUI thread; it needs a
// QGuiApplication (the media backends and QVideoFrame::toImage() use Qt GUI).
class MultimediaVideoProbe : public VideoProbe {
public:
    // timeout bounds one attempt: opening, seeking and the frame. A player
    // that hangs is given up a few seconds after it, and a second one tries.
    explicit MultimediaVideoProbe(std::chrono::milliseconds timeout = std::chrono::seconds(20));

    bool probe(const QString &file, VideoFacts *facts, QString *problem) override;

private:
    std::chrono::milliseconds m_timeout;
};
