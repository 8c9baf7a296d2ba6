#pragma once

#include <QByteArray>
#include <QMessageAuthenticationCode>
#include <QString>
#include <QtEndian>

// The time-based one-time password an authenticator app shows (six digits,
// HMAC-SHA1, 30-second steps) for a secret given in base 32, as the server
// hands it over when two-factor sign-in is turned on.
inline QByteArray base32Decoded(const QString &text)
{
    static const QByteArray alphabet = QByteArrayLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ234567");
    QByteArray bytes;
    quint32 buffer = 0;
    int bits = 0;
    for (const QChar c : text.toUpper()) {
        const qsizetype value = alphabet.indexOf(char(c.unicode()));
        if (value < 0)
            continue; // padding and spaces
        buffer = (buffer << 5) | quint32(value);
        bits += 5;
        if (bits >= 8) {
            bits -= 8;
            bytes.append(char((buffer >> bits) & 0xff));
        }
    }
    return bytes;
}

inline QString totpCode(const QString &base32Secret, qint64 unixSeconds)
{
    const quint64 counter = quint64(unixSeconds / 30);
    QByteArray message(8, '\0');
    qToBigEndian(counter, message.data());
    const QByteArray mac =
            QMessageAuthenticationCode::hash(message, base32Decoded(base32Secret), QCryptographicHash::Sha1);
    const int offset = mac.at(mac.size() - 1) & 0x0f;
    const quint32 binary = qFromBigEndian<quint32>(mac.constData() + offset) & 0x7fffffff;
    return QStringLiteral("%1").arg(binary % 1'000'000, 6, 10, QLatin1Char('0'));
}
