/*
 * Exports the probe maker with C linkage, so its name stays unmangled.
 */
#include "platform/catalog/video_reader_module.h"

#include "platform/catalog/ffmpeg_video_probe.h"

#include <QtGlobal>

extern "C" Q_DECL_EXPORT VideoProbe *quorvellMakeVideoProbe()
{
    return new FfmpegVideoProbe;
}
