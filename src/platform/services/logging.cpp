/*
 * Defines the services' log categories with info as the default threshold, so debug messages need
 * a logging rule.
 */
#include "platform/services/logging.h"

Q_LOGGING_CATEGORY(lcPreferences, "quorvell.preferences", QtInfoMsg)
Q_LOGGING_CATEGORY(lcServices, "quorvell.services", QtInfoMsg)
Q_LOGGING_CATEGORY(lcFonts, "quorvell.fonts", QtInfoMsg)
Q_LOGGING_CATEGORY(lcSignIn, "quorvell.signin", QtInfoMsg)
