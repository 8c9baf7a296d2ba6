#pragma once

#include <QUrl>

class QQmlEngine;

// Settings that hold for the whole run and must be in place before the
// first QML component loads.
namespace ApplicationSettings {

// Organisation and application names; they decide the per-user folders.
// Call before the application object is made.
void applyIdentity();

// The locale (English, United States, whatever the system's is), the
// Quick Controls style, and Enter pressing the focused button. Call after
// the application object is made.
void applyLookAndLocale();

// Lets the engine find the app's own QML module, compiled into the binary,
// and its icons, and keeps the pictures it fetches in a disk cache. Call it
// once the services are registered: the picture rules ask the catalog.
void prepareEngine(QQmlEngine &engine);

// The root view.
QUrl rootViewUrl();

} // namespace ApplicationSettings
