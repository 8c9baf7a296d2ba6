#pragma once

#include "platform/catalog/ffmpeg_video_probe.h"

// The probe's former name, for programs not yet moved to FfmpegVideoProbe.
using MultimediaVideoProbe = FfmpegVideoProbe;
