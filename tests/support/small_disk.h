#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#if defined(Q_OS_LINUX)
#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#endif

// A real file system that fills up: a tmpfs of a few MiB mounted on a
// folder for as long as this lives. Mounting needs root (CAP_SYS_ADMIN);
// mount() says why when it cannot.
class SmallDisk {
public:
    SmallDisk() = default;
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;
    ~SmallDisk()
    {
#if defined(Q_OS_LINUX)
        if (!m_path.isEmpty())
            ::umount2(m_path.constData(), MNT_DETACH);
#endif
    }

    // Mounts a tmpfs of mebibytes on folder, which must exist; empty when
    // done, else why not.
    QString mount(const QString &folder, int mebibytes)
    {
#if defined(Q_OS_LINUX)
        const QByteArray path = QFile::encodeName(folder);
        const QByteArray options = "size=" + QByteArray::number(mebibytes) + 'm';
        if (::mount("tmpfs", path.constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData()) != 0)
            return QString::fromLocal8Bit(std::strerror(errno));
        m_path = path;
        return {};
#else
        Q_UNUSED(folder);
        Q_UNUSED(mebibytes);
        return QStringLiteral("needs Linux");
#endif
    }

    // Writes file until the disk refuses more.
    static void fill(const QString &file)
    {
        QFile filler(file);
        if (!filler.open(QIODevice::WriteOnly))
            return;
        const QByteArray block(64 * 1024, 'f');
        while (filler.write(block) == block.size() && filler.flush()) { }
        // What is left is less than a block: fill it byte by byte.
        while (filler.write("f", 1) == 1 && filler.flush()) { }
    }

private:
    QByteArray m_path;
};
