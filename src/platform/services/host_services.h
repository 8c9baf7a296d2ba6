#pragma once

class PlatformServices;

// Registers the platform services this host supports. A service that cannot
// be made is logged and left out; start-up goes on without it.
void registerHostServices(PlatformServices &services);
