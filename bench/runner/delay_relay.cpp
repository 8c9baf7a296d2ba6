#include "delay_relay.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <deque>

namespace {

// What one read takes off a socket at most, and what Qt buffers of it.
constexpr qint64 pieceBytes = 256 << 10;

} // namespace

// What every connection of the relay shares.
struct DelayRelay::Link {
    std::chrono::milliseconds delay;
    qint64 heldBytes;
    qint64 bytesPerSecond; // 0: no limit
    QElapsedTimer clock;
    std::atomic<qint64> mostHeld = 0;

    // What a direction's bucket holds at most.
    qint64 burstBytes() const { return std::max<qint64>(64 << 10, bytesPerSecond / 50); }
};

namespace {

// One direction of a connection: what came from one socket, each piece
// with the time it is due at the other.
class DelayLine : public QObject {
    Q_OBJECT

public:
    DelayLine(QTcpSocket *from, QTcpSocket *to, DelayRelay::Link &link, QObject *parent)
        : QObject(parent), m_from(from), m_to(to), m_link(link),
          m_delayNs(std::chrono::nanoseconds(link.delay).count()), m_tokens(double(link.burstBytes())),
          m_tokensAtNs(link.clock.nsecsElapsed())
    {
        m_release.setSingleShot(true);
        m_release.setTimerType(Qt::PreciseTimer);
        connect(&m_release, &QTimer::timeout, this, &DelayLine::release);
        connect(from, &QTcpSocket::readyRead, this, &DelayLine::take);
        connect(from, &QTcpSocket::readChannelFinished, this, &DelayLine::take);
        connect(from, &QTcpSocket::disconnected, this, &DelayLine::take);
        connect(to, &QTcpSocket::bytesWritten, this, &DelayLine::take);
    }

    // From now on it carries what arrives (after the handshake's round trip).
    void open()
    {
        m_open = true;
        take();
    }
    // Its source has closed, everything it carried has gone on, and the far
    // side is closing.
    bool isOver() const { return m_closed; }

signals:
    void over();

private:
    // Reads what there is room for; each piece is due one delay from now.
    void take()
    {
        if (!m_open || m_closed)
            return;
        while (m_from->bytesAvailable() > 0) {
            const qint64 room = m_link.heldBytes - m_queuedBytes - m_to->bytesToWrite();
            if (room <= 0)
                return; // the sender waits on TCP until bytes leave
            QByteArray piece = m_from->read(std::min({room, pieceBytes, m_from->bytesAvailable()}));
            if (piece.isEmpty())
                break;
            m_queuedBytes += piece.size();
            m_queue.push_back({m_link.clock.nsecsElapsed() + m_delayNs, std::move(piece)});
            // Only the relay's thread writes it; others read.
            if (const qint64 held = m_queuedBytes + m_to->bytesToWrite(); held > m_link.mostHeld)
                m_link.mostHeld = held;
            if (!m_release.isActive())
                schedule();
        }
        if (m_from->state() != QAbstractSocket::ConnectedState && m_from->bytesAvailable() == 0 && m_queue.empty())
            closeFarSide();
    }

    void release()
    {
        const qint64 now = m_link.clock.nsecsElapsed();
        refill(now);
        while (!m_queue.empty() && m_queue.front().dueNs <= now) {
            QByteArray &bytes = m_queue.front().bytes;
            // Under a rate, as much of the piece as the bucket lets through.
            const qint64 allowed = m_link.bytesPerSecond > 0 ? qint64(m_tokens) : bytes.size();
            if (allowed <= 0)
                break;
            if (allowed < bytes.size()) {
                m_to->write(bytes.constData(), allowed);
                bytes.remove(0, allowed);
                m_queuedBytes -= allowed;
                m_tokens -= double(allowed);
                break;
            }
            m_queuedBytes -= bytes.size();
            if (m_link.bytesPerSecond > 0)
                m_tokens -= double(bytes.size());
            m_to->write(bytes);
            m_queue.pop_front();
        }
        schedule();
        take();
    }

    // Adds what the rate gave since the last refill, up to the bucket's size.
    void refill(qint64 nowNs)
    {
        if (m_link.bytesPerSecond <= 0)
            return;
        m_tokens = std::min(double(m_link.burstBytes()),
                            m_tokens + double(nowNs - m_tokensAtNs) * double(m_link.bytesPerSecond) / 1e9);
        m_tokensAtNs = nowNs;
    }

    void schedule()
    {
        if (m_queue.empty())
            return;
        const qint64 now = m_link.clock.nsecsElapsed();
        qint64 waitNs = m_queue.front().dueNs - now;
        if (m_link.bytesPerSecond > 0) {
            // Until the bucket holds half of its size or the rest of the
            // piece, whichever is less: writes neither tiny nor bursty.
            refill(now);
            const double wanted =
                    double(std::min<qint64>(m_queue.front().bytes.size(), m_link.burstBytes() / 2)) - m_tokens;
            if (wanted > 0)
                waitNs = std::max(waitNs, qint64(wanted * 1e9 / double(m_link.bytesPerSecond)));
        }
        // Rounded up: a piece never leaves early.
        m_release.start(int(std::max<qint64>(0, (waitNs + 999'999) / 1'000'000)));
    }

    // What was sent from here has all gone out: so does the close, once the
    // far side has written what it holds.
    void closeFarSide()
    {
        m_closed = true;
        m_to->disconnectFromHost();
        emit over();
    }

    struct Piece {
        qint64 dueNs;
        QByteArray bytes;
    };

    QTcpSocket *m_from;
    QTcpSocket *m_to;
    DelayRelay::Link &m_link;
    const qint64 m_delayNs;
    std::deque<Piece> m_queue;
    qint64 m_queuedBytes = 0;
    QTimer m_release;
    double m_tokens; // bytes the bucket lets through now
    qint64 m_tokensAtNs;
    bool m_open = false;
    bool m_closed = false;
};

// A connection taken and the one made for it to the target.
class Relayed : public QObject {
    Q_OBJECT

public:
    Relayed(QTcpSocket *client, quint16 target, DelayRelay::Link &link, QObject *parent)
        : QObject(parent), m_client(client), m_server(new QTcpSocket(this)),
          m_up(new DelayLine(client, m_server, link, this)), m_down(new DelayLine(m_server, client, link, this))
    {
        client->setParent(this);
        for (QTcpSocket *socket : {m_client, m_server}) {
            socket->setReadBufferSize(pieceBytes);
            socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        }
        for (DelayLine *line : {m_up, m_down})
            connect(line, &DelayLine::over, this, &Relayed::endWhenBothOver);
        connect(m_server, &QTcpSocket::connected, this, &Relayed::openWhenReady);
        connect(m_server, &QTcpSocket::errorOccurred, this, [this] {
            if (m_server->state() != QAbstractSocket::ConnectedState && !m_handshakeDone)
                deleteLater(); // the target is not there: the client's connection goes too
        });
        QTimer::singleShot(2 * link.delay, Qt::PreciseTimer, this, [this] {
            m_handshakeDone = true;
            openWhenReady();
        });
        m_server->connectToHost(QHostAddress::LocalHost, target);
    }

private:
    void openWhenReady()
    {
        if (!m_handshakeDone || m_server->state() != QAbstractSocket::ConnectedState)
            return;
        m_up->open();
        m_down->open();
    }

    void endWhenBothOver()
    {
        if (m_up->isOver() && m_down->isOver())
            deleteLater();
    }

    QTcpSocket *m_client;
    QTcpSocket *m_server;
    DelayLine *m_up;
    DelayLine *m_down;
    bool m_handshakeDone = false;
};

} // namespace

class DelayRelay::Listener : public QTcpServer {
public:
    Listener(Link &link, const std::atomic<quint16> &target) : m_link(link), m_target(target)
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *client = nextPendingConnection())
                new Relayed(client, m_target, m_link, this);
        });
    }

private:
    Link &m_link;
    const std::atomic<quint16> &m_target;
};

DelayRelay::DelayRelay(std::chrono::milliseconds oneWay, qint64 heldBytes, qint64 bytesPerSecond)
    : m_link(new Link {oneWay, heldBytes, bytesPerSecond, {}, 0})
{
    m_link->clock.start();
    m_thread.start();
    m_listener = new Listener(*m_link, m_target);
    m_listener->moveToThread(&m_thread);
    // Its connections are its children, and go with it on its own thread.
    QObject::connect(&m_thread, &QThread::finished, m_listener, &QObject::deleteLater);
    QMetaObject::invokeMethod(
            m_listener, [this] { m_port = m_listener->listen(QHostAddress::LocalHost) ? m_listener->serverPort() : 0; },
            Qt::BlockingQueuedConnection);
}

DelayRelay::~DelayRelay()
{
    m_thread.quit();
    m_thread.wait();
}

qint64 DelayRelay::mostHeld() const
{
    return m_link->mostHeld;
}

#include "delay_relay.moc"
