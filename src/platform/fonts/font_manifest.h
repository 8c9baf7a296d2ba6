#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

// One variant of a typeface family: a weight from 100 to 900 and a slant.
struct FontVariant {
    int weight = 400;
    bool italic = false;

    friend bool operator==(const FontVariant &, const FontVariant &) = default;
};

// The variant of variants nearest to the wanted weight and slant: the same
// slant if there is one, then the smallest weight difference; on a tie, the
// lighter weight for 400 and below and the heavier one above, as CSS does.
FontVariant nearestFontVariant(const QList<FontVariant> &variants, int weight, bool italic);

// One typeface file as published: its variant, its path relative to the
// download base (the file name is its last part), and the length and
// SHA-256 digest (lower-case hex) that a copy must match.
struct FontFile {
    FontVariant variant;
    QString relativePath;
    qint64 size = 0;
    QByteArray sha256Hex;

    QString fileName() const { return relativePath.section(u'/', -1); }
};

// Why bytes are not an exact copy of file (length first, then digest), or
// an empty text when they are. Bytes from a cache or a download are used
// only when this is empty.
QString mismatchOf(const QByteArray &bytes, const FontFile &file);

// The 18 Poppins files (weights 100 to 900, upright and italic) and the
// HTTPS address they are published under; generated at build time.
const QList<FontFile> &poppinsFontFiles();
QUrl poppinsDownloadBase();
