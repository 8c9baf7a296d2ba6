#pragma once

class VideoProbe;

// The one function the video reader's module exports: it makes a new FFmpeg
// probe, which the caller owns. The module is loaded on first use so that
// FFmpeg and its codecs stay out of the app's start.
using MakeVideoProbe = VideoProbe *(*)();
inline constexpr char makeVideoProbeSymbol[] = "quorvellMakeVideoProbe";
