#pragma once

#include <QLoggingCategory>

class QQuickWindow;

Q_DECLARE_LOGGING_CATEGORY(lcStartup)

// With the "quorvell.startup" log category enabled (it is off by default),
// logs the look the root window was shown with: the Quick Controls style,
// the default locale and the window's colour, which the Material style takes
// from its light or dark theme. Lets a test of the installed app see what the
// app itself set up, whatever the environment asked for.
void reportRootLook(const QQuickWindow &window);
