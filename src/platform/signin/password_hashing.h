#pragma once

#include <QByteArray>
#include <QString>

// Password hashing and comparison for the embedded sign-in provider.
namespace PasswordHashing {

constexpr int saltBytes = 16;
constexpr int hashBytes = 32;
constexpr int iterations = 600'000;

// PBKDF2-HMAC-SHA256 of the password's UTF-8 bytes. Slow on purpose: run it
// off the GUI thread.
QByteArray derive(const QString &password, const QByteArray &salt, int iterations);

// Compares in time that does not depend on where the two first differ.
bool equalInConstantTime(const QByteArray &a, const QByteArray &b);

QByteArray randomBytes(int count);

} // namespace PasswordHashing
