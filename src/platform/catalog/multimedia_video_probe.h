#pragma once

#include "platform/catalog/video_probe.h"

#include <chrono>

// Opens a video with Qt Multimedia as the preview's player does (a
// QMediaPlayer drawing into a QVideoSink, no sound) and takes the frame at
// about a tenth of its length. It blocks in a local event loop, so it runs in
// any thread that is not inside an event loop of its own, and it needs a
// QGuiApplication (the media backends and QVideoFrame::toImage() use Qt GUI).
class MultimediaVideoProbe : public VideoProbe {
public:
    // timeout bounds one whole probe: opening, seeking and the frame.
    explicit MultimediaVideoProbe(std::chrono::milliseconds timeout = std::chrono::seconds(20));

    bool probe(const QString &file, VideoFacts *facts, QString *problem) override;

private:
    std::chrono::milliseconds m_timeout;
};
