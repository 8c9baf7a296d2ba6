#pragma once

#include "platform/catalog/video_probe.h"

#include <QStringList>

// A video probe that loads the FFmpeg reader the first time it reads a
// file. FFmpeg and its codecs are over a hundred shared libraries; linked
// into the app, loading them came before its first frame (some 40 ms),
// while many sessions never read a video at all. The module is loaded once
// per process and stays loaded.
class DeferredVideoProbe : public VideoProbe {
public:
    // folders: where to look for the module, in order
    // (AppModules::defaultFolders for the app).
    explicit DeferredVideoProbe(QStringList folders);

    bool probe(const QString &file, VideoFacts *facts, QString *problem) override;
    void setCancelFlag(std::shared_ptr<const std::atomic_bool> cancelled) override;

private:
    QStringList m_folders;
    std::unique_ptr<VideoProbe> m_reader;
    std::shared_ptr<const std::atomic_bool> m_cancelled;
};
