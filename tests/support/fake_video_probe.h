#pragma once

#include "platform/catalog/video_probe.h"

#include <QFileInfo>

// Takes any file whose name ends in a video suffix, with a fixed duration and
// a small frame; refuses the rest. For tests of what the catalog does with
// files, not of what the player can open.
class FakeVideoProbe : public VideoProbe {
public:
    bool probe(const QString &file, VideoFacts *facts, QString *problem) override
    {
        ++calls;
        const QString suffix = QFileInfo(file).suffix().toLower();
        if (suffix != u"mp4" && suffix != u"webm" && suffix != u"mkv") {
            *problem = QStringLiteral("not a video");
            return false;
        }
        facts->durationMs = 1500;
        facts->frame = QImage(32, 18, QImage::Format_RGB32);
        facts->frame.fill(Qt::darkCyan);
        return true;
    }
    int calls = 0;
};
