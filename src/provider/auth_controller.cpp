/*
 * Turns each notifyListeners() call into one changed() signal, without comparing any state.
 */
#include "provider/auth_controller.h"

AuthController::AuthController(QObject *parent) : QObject(parent) { }

void AuthController::notifyListeners()
{
    emit changed();
}
