#pragma once

#include <QFile>
#include <QIODevice>

// A window of a file, [start, start + length), as a device of its own, so
// that a chunk of a large file can be sent as it is read rather than read
// into memory first.
//
// Once read from, it refuses reset(). Qt's HTTP stack resets the body and
// sends the request again on its own when a connection closes before the
// answer; for an upload chunk the instance may hold those bytes already, so
// the request fails instead and the uploader asks where the upload stands.
class FileSlice : public QIODevice {
    Q_OBJECT

public:
    FileSlice(const QString &path, qint64 start, qint64 length, QObject *parent = nullptr);

    bool reset() override;
    bool open(OpenMode mode) override;
    void close() override;
    bool isSequential() const override { return false; }
    qint64 size() const override { return m_length; }
    bool seek(qint64 pos) override;

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QFile m_file;
    qint64 m_start;
    qint64 m_length;
    bool m_readFrom = false;
};
