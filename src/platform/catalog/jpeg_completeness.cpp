#include "platform/catalog/jpeg_completeness.h"

#include <QByteArray>

namespace {

// The device's bytes one at a time, read in large chunks.
class ByteReader {
public:
    explicit ByteReader(QIODevice &device) : m_device(device) { }

    // The next byte, or -1 at the end.
    int next()
    {
        if (m_at == m_chunk.size()) {
            m_chunk = m_device.read(64 * 1024);
            m_at = 0;
            if (m_chunk.isEmpty())
                return -1;
        }
        return quint8(m_chunk.at(m_at++));
    }

    bool skip(qint64 count)
    {
        const qint64 buffered = qMin<qint64>(count, m_chunk.size() - m_at);
        m_at += buffered;
        count -= buffered;
        if (count == 0)
            return true;
        m_chunk.clear();
        m_at = 0;
        return m_device.skip(count) == count;
    }

private:
    QIODevice &m_device;
    QByteArray m_chunk;
    qsizetype m_at = 0;
};

constexpr int markerStart = 0xFF;
constexpr int startOfImage = 0xD8;
constexpr int endOfImage = 0xD9;
constexpr int startOfScan = 0xDA;
constexpr int temporary = 0x01;

bool isRestart(int marker)
{
    return marker >= 0xD0 && marker <= 0xD7;
}

// The code of the marker whose 0xFF was just read (fill bytes skipped), or -1.
int markerCode(ByteReader &bytes)
{
    int code = bytes.next();
    while (code == markerStart)
        code = bytes.next();
    return code;
}

// Reads through a scan's coded data to the first marker that is neither a
// stuffed 0xFF nor a restart, and returns its code, or -1 at the end.
int markerAfterScan(ByteReader &bytes)
{
    while (true) {
        const int byte = bytes.next();
        if (byte < 0)
            return -1;
        if (byte != markerStart)
            continue;
        const int code = markerCode(bytes);
        if (code != 0 && !isRestart(code))
            return code;
    }
}

} // namespace

bool jpegIsComplete(QIODevice &device)
{
    ByteReader bytes(device);
    if (bytes.next() != markerStart || bytes.next() != startOfImage)
        return false;
    int code = bytes.next() == markerStart ? markerCode(bytes) : -1;
    while (code >= 0) {
        if (code == endOfImage)
            return true;
        if (code != temporary && !isRestart(code)) {
            // A segment, whose length counts its own two bytes.
            const int high = bytes.next();
            const int low = bytes.next();
            const int length = (high << 8) | low;
            if (high < 0 || low < 0 || length < 2 || !bytes.skip(length - 2))
                return false;
            if (code == startOfScan) {
                code = markerAfterScan(bytes);
                continue;
            }
        }
        code = bytes.next() == markerStart ? markerCode(bytes) : -1;
    }
    return false;
}
