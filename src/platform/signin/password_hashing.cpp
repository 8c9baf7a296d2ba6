/*
 * Wraps OpenSSL's key derivation and comparison and Qt's system random source for use with
 * QByteArray. A failed derivation comes back as an empty array, which callers must check for.
 */
#include "platform/signin/password_hashing.h"

#include <QRandomGenerator>

#include <openssl/crypto.h>
#include <openssl/evp.h>

namespace PasswordHashing {

QByteArray derive(const QString &password, const QByteArray &salt, int iterations)
{
    QByteArray secret = password.toUtf8();
    QByteArray key(hashBytes, Qt::Uninitialized);
    const int ok = PKCS5_PBKDF2_HMAC(
            secret.constData(), int(secret.size()), reinterpret_cast<const unsigned char *>(salt.constData()),
            int(salt.size()), iterations, EVP_sha256(), int(key.size()), reinterpret_cast<unsigned char *>(key.data()));
    // Wipes only the UTF-8 copy made here; the caller's QString keeps the password.
    OPENSSL_cleanse(secret.data(), size_t(secret.size()));
    return ok == 1 ? key : QByteArray();
}

bool equalInConstantTime(const QByteArray &a, const QByteArray &b)
{
    // Sizes must match first, since the comparison reads the same length from both.
    return a.size() == b.size() && CRYPTO_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}

QByteArray randomBytes(int count)
{
    // The buffer is filled in 32-bit words: 16 bytes take four, while 18 would leave two bytes
    // unset.
    Q_ASSERT(count % 4 == 0);
    QByteArray bytes(count, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), count / 4);
    return bytes;
}

} // namespace PasswordHashing
