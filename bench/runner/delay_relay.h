#pragma once

#include <QThread>
#include <QtGlobal>

#include <atomic>
#include <chrono>
#include <memory>

// A TCP relay on 127.0.0.1 that carries each direction of a connection one
// fixed delay late, as a link with twice that round trip would: a byte
// that arrives on one side leaves on the other side the delay later,
// however many are on their way behind it (a delay line, not
// stop-and-wait). Each direction holds at most heldBytes; past that it
// stops reading, and TCP holds the sender back. A new connection waits one
// round trip before its first byte goes on, as its handshake would over
// such a link. With a rate, each direction of each connection also leaves
// no faster than that, through a token bucket of its own that holds a
// fiftieth of a second's worth (at least 64 KiB): a link that limits every
// connection, not the sum of them. The relay works on a thread of its own,
// so the programs that go through it may be waited for on the thread that
// made it.
class DelayRelay {
public:
    // bytesPerSecond: each direction's rate per connection; 0 sets none.
    DelayRelay(std::chrono::milliseconds oneWay, qint64 heldBytes, qint64 bytesPerSecond = 0);
    ~DelayRelay();

    // Where it listens, or 0 when it cannot.
    quint16 port() const { return m_port; }
    // Where the connections it takes go on 127.0.0.1: set before the first.
    void setTarget(quint16 port) { m_target = port; }
    // The most bytes one direction has held so far: on their way through
    // the delay and waiting to be written on.
    qint64 mostHeld() const;

    struct Link;

private:
    class Listener;

    std::unique_ptr<Link> m_link;
    QThread m_thread;
    Listener *m_listener = nullptr;
    std::atomic<quint16> m_target = 0;
    quint16 m_port = 0;
};
