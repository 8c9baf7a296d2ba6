/*
 * Maps device positions onto the file by adding m_start, and keeps reads inside the window. open()
 * has to succeed first, since it opens the file and seeks it to the window's first byte.
 */
#include "platform/peertube/file_slice.h"

FileSlice::FileSlice(const QString &path, qint64 start, qint64 length, QObject *parent)
    : QIODevice(parent), m_file(path), m_start(start), m_length(length)
{
}

bool FileSlice::open(OpenMode mode)
{
    if ((mode & ReadWrite) != ReadOnly || !m_file.open(QIODevice::ReadOnly) || m_file.size() < m_start + m_length)
        return false;
    return QIODevice::open(mode | Unbuffered) && seek(0);
}

void FileSlice::close()
{
    QIODevice::close();
    m_file.close();
}

bool FileSlice::seek(qint64 pos)
{
    return pos >= 0 && pos <= m_length && m_file.seek(m_start + pos) && QIODevice::seek(pos);
}

bool FileSlice::reset()
{
    return !m_readFrom && QIODevice::reset();
}

qint64 FileSlice::readData(char *data, qint64 maxSize)
{
    // The file's own position is the cursor. With start 100, length 50 and the file at 130, 20
    // bytes are left.
    const qint64 left = m_length - (m_file.pos() - m_start);
    if (left <= 0)
        return 0; // the window's end is the device's end
    m_readFrom = true;
    return m_file.read(data, std::min(maxSize, left));
}
