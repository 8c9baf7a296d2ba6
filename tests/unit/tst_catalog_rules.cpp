/*
 * Checks the rules a catalog applies to what a user hands it: titles, thumbnail pictures, and
 * files in general and videos in particular. The helpers at the top build pictures in memory, some
 * of them cut short or with headers that promise more than they hold. Test files are written into
 * one temporary folder shared by the whole class, and the table-driven cases pass their paths to
 * CatalogRules. A rule answers with a result and a message, and the cases check that the two
 * agree: a refusal comes with its reason, an accepted input with none.
 */
#include "platform/catalog/catalog_rules.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {

// Computes the checksum a PNG chunk ends with, bit by bit from the lowest. It starts from all ones
// and inverts the result; leave out either and a reader rejects the chunk before it gets to the
// size or the pixels.
quint32 crc32(const QByteArray &bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : bytes) {
        // char may be signed; without the cast a byte above 127 would be extended with ones and
        // disturb the upper 24 bits.
        crc ^= quint8(byte);
        // 0 - (crc & 1) is all ones when the lowest bit is set and 0 otherwise, so the constant is
        // mixed in only for a set bit, without a branch.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

QByteArray bigEndian(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

// The length counts the data alone, while the checksum covers the type as well.
QByteArray pngChunk(const QByteArray &type, const QByteArray &data)
{
    const QByteArray body = type + data;
    return bigEndian(quint32(data.size())) + body + bigEndian(crc32(body));
}

// An 8-bit RGB PNG that declares the given size but holds the pixels of
// one row at most: a reader learns the size, a decoder runs out of data.
QByteArray pngDeclaring(quint32 width, quint32 height)
{
    // The explicit length of 5 is needed because the literal holds zero bytes, at which a plain
    // conversion would stop.
    const QByteArray header = bigEndian(width) + bigEndian(height)
            + QByteArray("\x08\x02\x00\x00\x00", 5); // depth 8, colour type RGB, no interlace
    // qCompress puts four bytes with the uncompressed length in front of the zlib stream. PNG
    // wants the bare stream, hence mid(4). The 64 bytes are less than one row of 100 pixels, which
    // takes 1 + 300.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header)
            + pngChunk("IDAT", qCompress(QByteArray(64, '\0')).mid(4)) + pngChunk("IEND", {});
}

// A 1 × 1 GIF, as Qt writes none.
const QByteArray tinyGif = QByteArray::fromHex("4749463839610100010080000000000000ffffff21f90401000000002c00000000"
                                               "010001000002024401003b");

// A picture with detail everywhere, so that a cut file misses some of it.
QImage noisyPicture(int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    // A fixed start gives the same pixels on each run, so the encoded sizes and the places where
    // files are cut do not vary between runs.
    quint32 state = 12345;
    for (int y = 0; y < height; ++y) {
        // Each row is fetched on its own. The cast holds because Format_RGB32 stores a pixel as
        // one 32-bit QRgb.
        auto *line = reinterpret_cast<QRgb *>(picture.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // The unsigned arithmetic wraps around by design. The shift below drops the lowest 8
            // bits, which vary least in such a generator, and leaves 24 for the colour under an
            // opaque alpha.
            state = state * 1664525u + 1013904223u;
            line[x] = 0xFF000000u | (state >> 8);
        }
    }
    return picture;
}

// Gives no bytes when Qt cannot write the format. A missing WebP plugin therefore shows up as a
// failed WebP row, not as a skipped one.
QByteArray encoded(const QImage &picture, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    return picture.save(&buffer, format) ? bytes : QByteArray();
}

QByteArray progressiveJpeg(const QImage &picture)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "JPEG");
    // QImage::save has no switch for this, so the writer is used directly.
    writer.setProgressiveScanWrite(true);
    return writer.write(picture) ? bytes : QByteArray();
}

// The JPEG with an application segment after its start marker that holds
// an end-of-image marker, as an embedded Exif thumbnail does.
QByteArray withEndMarkerInASegment(const QByteArray &jpeg)
{
    // Ten bytes, counted by hand since the literal contains zeros. The last two are the
    // end-of-image marker.
    const QByteArray payload("Exif\0\0\xFF\xD8\xFF\xD9", 10);
    QByteArray segment("\xFF\xE1", 2);
    // A segment's length includes its own two bytes but not the marker before it: 10 + 2 = 12.
    // right(2) keeps the low half of the four big-endian bytes.
    segment += bigEndian(quint32(payload.size() + 2)).right(2) + payload;
    // The start marker has to stay first, so the segment goes in after its two bytes.
    return jpeg.left(2) + segment + jpeg.mid(2);
}

} // namespace

class TestCatalogRules : public QObject {
    Q_OBJECT

private:
    // Shared by all cases and removed with the test object. A file name must be used for one
    // purpose only: "missing" and "gone.mp4", for instance, must never be written.
    QTemporaryDir m_dir;

    // Gives the path, or an empty string when the file cannot be opened or takes fewer bytes than
    // given. The file is closed on return, so the caller can read it at once.
    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return {};
        return path;
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void title_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored"); // empty: refused

        const QString emoji = QStringLiteral("\U0001F3AC"); // two UTF-16 units, one character
        const QString cjk = QStringLiteral("\u756A");
        // 120 characters but 60 * 2 + 60 = 180 UTF-16 units: a limit on QString::size() would
        // refuse it.
        const QString mixed120 = emoji.repeated(60) + cjk.repeated(60);

        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("spaces only") << u"     "_qs << QString();
        QTest::newRow("tabs, newlines, ideographic space") << u"\t\n\u3000 "_qs << QString();
        QTest::newRow("trimmed") << u"\t x \n"_qs << u"x"_qs;
        QTest::newRow("inner spaces kept") << u"  Morning  news "_qs << u"Morning  news"_qs;
        QTest::newRow("120 characters, emoji and CJK") << mixed120 << mixed120;
        QTest::newRow("120 emoji, 240 UTF-16 units") << emoji.repeated(120) << emoji.repeated(120);
        // The limit applies after trimming: 123 characters are typed, 120 remain.
        QTest::newRow("120 characters once trimmed") << u"  "_qs + mixed120 + u"\n"_qs << mixed120;
        QTest::newRow("121 characters") << mixed120 + u"x"_qs << QString();
        QTest::newRow("121 emoji") << emoji.repeated(121) << QString();
    }

    void title()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);

        QString problem;
        QCOMPARE(CatalogRules::title(typed, &problem), stored);
        // There is a message exactly when the title is refused.
        QCOMPARE(problem.isEmpty(), !stored.isEmpty());
    }

    void thumbnailPicture_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("size");      // of the thumbnail; invalid: refused
        QTest::addColumn<QString>("problem"); // the end of the refusal

        const QImage small = noisyPicture(100, 50);
        const QByteArray png = encoded(small, "PNG");
        const QByteArray jpeg = encoded(small, "JPEG");
        const QByteArray webp = encoded(small, "WEBP");
        // These texts are searched for inside the message, not compared with its end, since the
        // second one is followed by the reader's own words.
        const QString notAPicture = u" is not a PNG, JPEG or WebP picture."_qs;
        const QString unreadable = u" cannot be read as a picture: "_qs;

        QTest::newRow("PNG") << u"p.png"_qs << png << QSize(100, 50) << QString();
        QTest::newRow("JPEG") << u"p.jpg"_qs << jpeg << QSize(100, 50) << QString();
        QTest::newRow("WebP") << u"p.webp"_qs << webp << QSize(100, 50) << QString();
        QTest::newRow("PNG named .jpg, known by content") << u"png.jpg"_qs << png << QSize(100, 50) << QString();
        // The longer side comes down to 640 and the shorter keeps the ratio: 1000 * 640 / 2000 =
        // 320.
        QTest::newRow("2000 x 1000 scaled to fit")
                << u"wide.png"_qs << encoded(noisyPicture(2000, 1000), "PNG") << QSize(640, 320) << QString();
        QTest::newRow("1000 x 2000 scaled to fit")
                << u"tall.jpg"_qs << encoded(noisyPicture(1000, 2000), "JPEG") << QSize(320, 640) << QString();
        // Exactly on the limit in both directions, so nothing is scaled.
        QTest::newRow("640 x 640 kept") << u"square.png"_qs << encoded(noisyPicture(640, 640), "PNG") << QSize(640, 640)
                                        << QString();

        // GIF and BMP are whole pictures here; it is their format that is refused.
        QTest::newRow("GIF") << u"p.gif"_qs << tinyGif << QSize() << notAPicture;
        QTest::newRow("BMP") << u"p.bmp"_qs << encoded(small, "BMP") << QSize() << notAPicture;
        QTest::newRow("text named .png") << u"text.png"_qs << QByteArray("just some words\n") << QSize() << notAPicture;
        QTest::newRow("empty file named .png") << u"empty.png"_qs << QByteArray() << QSize() << notAPicture;
        QTest::newRow("truncated PNG") << u"cut.png"_qs << png.left(png.size() / 2) << QSize() << unreadable;
        QTest::newRow("truncated JPEG") << u"cut.jpg"_qs << jpeg.left(jpeg.size() / 2) << QSize() << unreadable;
        QTest::newRow("progressive JPEG")
                << u"progressive.jpg"_qs << progressiveJpeg(small) << QSize(100, 50) << QString();
        // Bytes after the end marker do no harm, so a check that looks for the marker at the very
        // end of the file would be too strict.
        QTest::newRow("JPEG with data after its end")
                << u"trailer.jpg"_qs << jpeg + QByteArray(1000, 'x') << QSize(100, 50) << QString();
        QTest::newRow("JPEG with an end marker inside a segment")
                << u"exif.jpg"_qs << withEndMarkerInASegment(jpeg) << QSize(100, 50) << QString();
        // The two bytes are the end marker. All pixel data is still there, and a decoder may well
        // produce a picture, so success in decoding does not prove the file whole.
        QTest::newRow("JPEG without its last two bytes")
                << u"almost.jpg"_qs << jpeg.chopped(2) << QSize() << unreadable;
        // The earlier scans already give a coarse value for the whole picture, so the loss shows
        // only as missing refinement.
        QTest::newRow("progressive JPEG cut in its last scan")
                << u"cut-progressive.jpg"_qs << progressiveJpeg(small).chopped(40) << QSize() << unreadable;
        // The marker inside the segment lies within the half that is kept. A plain search for an
        // end marker would find it and take the file for complete; segments have to be skipped by
        // their length.
        QTest::newRow("JPEG cut after a segment holding an end marker")
                << u"cut-exif.jpg"_qs << withEndMarkerInASegment(jpeg).left(jpeg.size() / 2) << QSize() << unreadable;
        QTest::newRow("truncated WebP") << u"cut.webp"_qs << webp.left(webp.size() / 2) << QSize() << unreadable;
        // Were it decoded, the refusal would be a read error.
        QTest::newRow("header declares 50000 x 50000")
                << u"huge.png"_qs << pngDeclaring(50'000, 50'000) << QSize()
                << u" is too large (50000 × 50000 pixels; at most 40 million)."_qs;
        // 5000 pixels are well under the limit, so this one does get decoded and fails for want of
        // data, unlike the huge one above, which is refused by its declared size.
        QTest::newRow("header declares 100 x 50, holds less")
                << u"short.png"_qs << pngDeclaring(100, 50) << QSize() << unreadable;
        // The wording is left open here: an empty problem asks only for a refusal with some
        // reason.
        QTest::newRow("header declares 0 x 10") << u"flat.png"_qs << pngDeclaring(0, 10) << QSize() << QString();
    }

    void thumbnailPicture()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, size);
        QFETCH(QString, problem);

        const QString path = write(name, bytes);
        QVERIFY(!path.isEmpty());
        QString why;
        const QImage thumbnail = CatalogRules::thumbnailPicture(path, &why);
        if (size.isValid()) {
            QVERIFY2(why.isEmpty(), qPrintable(why));
            QCOMPARE(thumbnail.size(), size);
        } else {
            QVERIFY(thumbnail.isNull());
            QVERIFY2(why.startsWith(QDir::toNativeSeparators(path)), qPrintable(why));
            // Without an expected text the message must at least be longer than the path it starts
            // with.
            QVERIFY2(problem.isEmpty() ? why.size() > path.size() : why.contains(problem), qPrintable(why));
        }
    }

    void isReadableRegularFile_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("problem"); // the end of the refusal; empty: accepted

        const QString file = write(u"good file é.txt"_qs, "content");
        const QString noSuchThing = u" does not exist."_qs;
        const QString notRegular = u" is not a regular file."_qs;
        QTest::newRow("regular file") << file << QString();
        QTest::newRow("folder") << m_dir.path() << notRegular;
        QTest::newRow("missing") << m_dir.filePath(u"missing"_qs) << noSuchThing;
        // The system reports a path below a regular file differently from a missing one, but the
        // user is told the same.
        QTest::newRow("under a regular file") << file + u"/inner.txt"_qs << noSuchThing;
        // What a name that is not valid UTF-8 becomes once decoded.
        QTest::newRow("name not valid text")
                << m_dir.filePath(u"caf\uFFFD.txt"_qs)
                << u" cannot be opened. The file name is not valid text; rename the file."_qs;
#ifdef Q_OS_UNIX
        // Opening a FIFO for reading can block until a writer comes, so it has to be recognised
        // before it is opened.
        const QString fifo = m_dir.filePath(u"fifo"_qs);
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        const QString link = m_dir.filePath(u"link"_qs);
        const QString dangling = m_dir.filePath(u"dangling"_qs);
        const QString loopA = m_dir.filePath(u"loop-a"_qs);
        const QString loopB = m_dir.filePath(u"loop-b"_qs);
        QVERIFY(QFile::link(file, link));
        QVERIFY(QFile::link(m_dir.filePath(u"missing"_qs), dangling));
        // The first link points to a name that does not exist yet, which a symbolic link may do;
        // the second closes the loop.
        QVERIFY(QFile::link(loopB, loopA));
        QVERIFY(QFile::link(loopA, loopB));
        QTest::newRow("link to a regular file") << link << QString();
        QTest::newRow("FIFO") << fifo << notRegular;
        QTest::newRow("/dev/zero") << u"/dev/zero"_qs << notRegular;
        QTest::newRow("dangling link") << dangling << noSuchThing;
        QTest::newRow("link loop") << loopA << noSuchThing;
#endif
    }

    void isReadableRegularFile()
    {
        QFETCH(QString, path);
        QFETCH(QString, problem);

        QString why;
        const bool readable = CatalogRules::isReadableRegularFile(path, &why);
        QCOMPARE(readable, problem.isEmpty());
        // The whole message is compared, so an accepted file must leave it empty.
        QCOMPARE(why, problem.isEmpty() ? QString() : QDir::toNativeSeparators(path) + problem);
    }

    // What a catalog asks of a video before it queues it: what it asks of
    // any file, and something in it.
    void isSendableVideoFile_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("problem"); // empty: accepted

        const QString missing = m_dir.filePath(u"gone.mp4"_qs);
        QTest::newRow("a file with bytes") << write(u"clip.mp4"_qs, "bytes") << QString();
        // This message names the file without its folder, while the two below give the full path.
        QTest::newRow("empty") << write(u"blank.mp4"_qs, "") << u"blank.mp4 is empty."_qs;
        QTest::newRow("missing") << missing << QDir::toNativeSeparators(missing) + u" does not exist."_qs;
        QTest::newRow("folder") << m_dir.path()
                                << QDir::toNativeSeparators(m_dir.path()) + u" is not a regular file."_qs;
    }

    void isSendableVideoFile()
    {
        QFETCH(QString, path);
        QFETCH(QString, problem);

        QString why;
        QCOMPARE(CatalogRules::isSendableVideoFile(path, &why), problem.isEmpty());
        QCOMPARE(why, problem);
    }

#ifdef Q_OS_UNIX
    void isReadableRegularFileRefusesAFileWithoutReadPermission()
    {
        const QString file = write(u"secret.txt"_qs, "content");
        QVERIFY(QFile::setPermissions(file, QFile::WriteOwner));
        QFile probe(file);
        // Tries a real open instead of asking who the user is: root passes the permission bits,
        // and then there is no refusal to check.
        if (probe.open(QIODevice::ReadOnly))
            QSKIP("This user reads files whatever their permissions say (root).");
        QString why;
        QVERIFY(!CatalogRules::isReadableRegularFile(file, &why));
        QVERIFY2(why.startsWith(u"Cannot read "_qs + file), qPrintable(why));
    }
#endif
};

// Creates a full GUI application, so a machine without a display needs a platform such as
// offscreen.
QTEST_MAIN(TestCatalogRules)
#include "tst_catalog_rules.moc"
