#pragma once

#include "platform/catalog/video_probe.h"

class PlatformServices;
class QString;
struct PeerTubeSettings;

// Registers the platform services this host supports. A service that cannot
// be made is logged and left out; start-up goes on without it.
void registerHostServices(PlatformServices &services);

// Registers a PeerTube instance as the sign-in service and the catalog,
// both through one session; uploads under way are kept in journalFile, and
// videos are checked with the probes videoProbes makes.
void registerPeerTubeServices(PlatformServices &services, const PeerTubeSettings &settings, const QString &journalFile,
                              VideoProbeFactory videoProbes);
