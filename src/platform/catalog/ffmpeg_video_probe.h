#pragma once

#include "platform/catalog/video_probe.h"

#include <chrono>

// Reads a video with FFmpeg (libavformat, libavcodec, libswscale): its
// container, duration, video track and sound, and the frame at about a tenth
// of its length, scaled to fit CatalogRules::thumbnailSide. It runs wholly
// on the calling thread, with no event loop and no Qt GUI, and gives up at
// its deadline or when its cancel flag is set: FFmpeg asks between reads.
class FfmpegVideoProbe : public VideoProbe {
public:
    // A local file opens, and its frame decodes, in well under a second;
    // ten seconds leaves room for a slow disk or a network share while a
    // file made to be read forever still ends well before anyone waits long.
    static constexpr std::chrono::milliseconds defaultDeadline = std::chrono::seconds(10);

    bool probe(const QString &file, VideoFacts *facts, QString *problem) override;
    void setCancelFlag(std::shared_ptr<const std::atomic_bool> cancelled) override;

    // How long one probe may take, from opening to the scaled frame.
    void setDeadline(std::chrono::milliseconds deadline);

private:
    std::chrono::milliseconds m_deadline = defaultDeadline;
    std::shared_ptr<const std::atomic_bool> m_cancelled;
};
