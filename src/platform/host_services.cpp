/*
 * Supplies the app's PlatformServices with what this host offers, here a preferences store kept in
 * a JSON file. Where the host names no data folder, nothing is registered and a warning is logged.
 */
#include "platform/host_services.h"

#include "platform/json_file_preferences_store.h"
#include "platform/logging.h"
#include "platform/platform_services.h"

#include <memory>

namespace {

void registerPreferences(PlatformServices &services)
{
    const QString path = JsonFilePreferencesStore::defaultFilePath();
    if (path.isEmpty()) {
        qCWarning(lcServices, "This host has no per-user data folder; running without a preferences store.");
        return;
    }
    services.registerPreferences(std::make_unique<JsonFilePreferencesStore>(path));
}

} // namespace

void registerHostServices(PlatformServices &services)
{
    registerPreferences(services);
}
