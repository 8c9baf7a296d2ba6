/*
 * Defines the logging categories of the platform code; Qt's logging rules can filter by these
 * names.
 */
#include "platform/logging.h"

Q_LOGGING_CATEGORY(lcPreferences, "quorvell.preferences")
Q_LOGGING_CATEGORY(lcServices, "quorvell.services")
Q_LOGGING_CATEGORY(lcFonts, "quorvell.fonts")
Q_LOGGING_CATEGORY(lcSignIn, "quorvell.signin")
