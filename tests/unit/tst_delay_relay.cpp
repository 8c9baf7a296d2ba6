#include "delay_relay.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <algorithm>
#include <memory>
#include <vector>

using namespace std::chrono_literals;

namespace {

// A server on 127.0.0.1 that sends back what it gets, and closes once it
// has sent closeAfter bytes (never when 0).
class EchoServer : public QTcpServer {
public:
    explicit EchoServer(qint64 closeAfter = 0)
    {
        connect(this, &QTcpServer::newConnection, this, [this, closeAfter] {
            while (QTcpSocket *peer = nextPendingConnection()) {
                auto echoed = std::make_shared<qint64>(0);
                connect(peer, &QTcpSocket::readyRead, peer, [peer, echoed, closeAfter] {
                    const QByteArray bytes = peer->readAll();
                    peer->write(bytes);
                    *echoed += bytes.size();
                    if (closeAfter > 0 && *echoed >= closeAfter)
                        peer->disconnectFromHost();
                });
            }
        });
        listen(QHostAddress::LocalHost);
    }
};

QByteArray pattern(qint64 size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = char((i * 7919) >> 8);
    return bytes;
}

} // namespace

class TestDelayRelay : public QObject {
    Q_OBJECT

private slots:
    // Far more than it may hold at once, out and back, in order, and the
    // server's close comes after the last byte.
    void carriesBothWaysWholeThenTheClose()
    {
        const QByteArray sent = pattern(24 << 20);
        EchoServer server(sent.size());
        QVERIFY(server.isListening());
        DelayRelay relay(5ms, 256 << 10);
        QVERIFY(relay.port() != 0);
        relay.setTarget(server.serverPort());

        QTcpSocket client;
        QByteArray received;
        bool closedAfterAll = false;
        connect(&client, &QTcpSocket::readyRead, &client, [&] { received += client.readAll(); });
        connect(&client, &QTcpSocket::disconnected, &client, [&] {
            received += client.readAll();
            closedAfterAll = received.size() == sent.size();
        });
        client.connectToHost(QHostAddress::LocalHost, relay.port());
        QVERIFY(client.waitForConnected(5000));
        client.write(sent);
        QTRY_VERIFY_WITH_TIMEOUT(client.state() == QAbstractSocket::UnconnectedState, 60'000);
        QVERIFY(closedAfterAll);
        QVERIFY(received == sent);
    }

    // A server that takes nothing for a while: the relay fills up to its
    // bound and no further, and the client is held back meanwhile.
    void holdsNoMoreThanItsBound()
    {
        constexpr qint64 bound = 1 << 20;
        const QByteArray sent = pattern(48 << 20);
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        DelayRelay relay(5ms, bound);
        relay.setTarget(server.serverPort());
        QTcpSocket client;
        client.connectToHost(QHostAddress::LocalHost, relay.port());
        QVERIFY(client.waitForConnected(5000));
        client.write(sent);
        QVERIFY(server.waitForNewConnection(5000));
        QTcpSocket *peer = server.nextPendingConnection();
        peer->setReadBufferSize(64 << 10); // the kernel's buffers fill, then the relay's
        QTRY_VERIFY_WITH_TIMEOUT(relay.mostHeld() >= bound - (256 << 10), 30'000);
        QVERIFY(client.bytesToWrite() > 0);

        QByteArray received;
        peer->setReadBufferSize(0);
        connect(peer, &QTcpSocket::readyRead, peer, [&] { received += peer->readAll(); });
        received += peer->readAll();
        QTRY_VERIFY_WITH_TIMEOUT(received.size() == sent.size(), 60'000);
        QVERIFY(received == sent);
        QVERIFY2(relay.mostHeld() <= bound, qPrintable(QString::number(relay.mostHeld())));
    }

    // Each way takes the delay: the first answer also waits for the
    // handshake's round trip, the next ones one round trip each.
    void answersARoundTripLate()
    {
        EchoServer server;
        DelayRelay relay(30ms, 1 << 20);
        relay.setTarget(server.serverPort());
        QTcpSocket client;
        QElapsedTimer clock;
        clock.start();
        client.connectToHost(QHostAddress::LocalHost, relay.port());
        QVERIFY(client.waitForConnected(5000));
        const auto exchange = [&](const QByteArray &question) {
            client.write(question);
            QByteArray answer;
            return QTest::qWaitFor([&] { return (answer += client.readAll()) == question; }, 10'000);
        };
        QVERIFY(exchange("first"));
        QVERIFY2(clock.elapsed() >= 4 * 30, qPrintable(QString::number(clock.elapsed())));
        for (const QByteArray &question : {QByteArray("second"), QByteArray("third")}) {
            clock.restart();
            QVERIFY(exchange(question));
            QVERIFY2(clock.elapsed() >= 2 * 30, qPrintable(QString::number(clock.elapsed())));
        }
    }

    // A delay line, not stop-and-wait: what it holds is on its way at once.
    // Held back piece by piece, these 64 reads of 256 KiB would take 64
    // delays one way alone; let through together, about two. A quarter of
    // 64 leaves room for a slow machine.
    void carriesManyPiecesAtOnce()
    {
        const QByteArray sent = pattern(16 << 20);
        EchoServer server;
        DelayRelay relay(100ms, 64 << 20);
        relay.setTarget(server.serverPort());
        QTcpSocket client;
        QByteArray received;
        connect(&client, &QTcpSocket::readyRead, &client, [&] { received += client.readAll(); });
        client.connectToHost(QHostAddress::LocalHost, relay.port());
        QVERIFY(client.waitForConnected(5000));
        QElapsedTimer clock;
        clock.start();
        client.write(sent);
        QTRY_VERIFY_WITH_TIMEOUT(received.size() == sent.size(), 60'000);
        QVERIFY2(clock.elapsed() < 16 * 100, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(received == sent);
    }

    // Under a rate, each connection gets it whole: one alone takes its size
    // over the rate (less what a full bucket lets through at once), and two
    // at once take about as long as one, not twice as long, as a shared
    // limit would make them. Both ways are limited: the echo comes back at
    // the rate too. The upper bound leaves room for a slow machine.
    void limitsEachConnectionToItsRate()
    {
        constexpr qint64 rate = 4 << 20;
        constexpr qint64 size = 4 << 20;                            // a second's worth
        const qint64 burst = std::max<qint64>(64 << 10, rate / 50); // as the relay holds
        EchoServer server;
        DelayRelay relay(0ms, 8 << 20, rate);
        relay.setTarget(server.serverPort());
        const auto sendThrough = [&](int connections) {
            std::vector<std::unique_ptr<QTcpSocket>> clients;
            std::vector<QByteArray> received(connections);
            const QByteArray sent = pattern(size);
            QElapsedTimer clock;
            clock.start();
            for (int i = 0; i < connections; ++i) {
                clients.push_back(std::make_unique<QTcpSocket>());
                QTcpSocket *client = clients.back().get();
                connect(client, &QTcpSocket::readyRead, client,
                        [&received, client, i] { received[i] += client->readAll(); });
                client->connectToHost(QHostAddress::LocalHost, relay.port());
                client->write(sent);
            }
            const bool all = QTest::qWaitFor(
                    [&] {
                        return std::all_of(received.cbegin(), received.cend(),
                                           [&](const QByteArray &bytes) { return bytes.size() == sent.size(); });
                    },
                    60'000);
            const bool whole = std::all_of(received.cbegin(), received.cend(),
                                           [&](const QByteArray &bytes) { return bytes == sent; });
            return all && whole ? clock.elapsed() : qint64(-1);
        };
        const qint64 lowest = (size - 2 * burst) * 1000 / rate;
        const qint64 alone = sendThrough(1);
        QVERIFY2(alone >= lowest, qPrintable(QString::number(alone)));
        const qint64 together = sendThrough(2);
        QVERIFY2(together >= lowest && together < 3 * size * 1000 / rate / 2, qPrintable(QString::number(together)));
    }
};

QTEST_GUILESS_MAIN(TestDelayRelay)
#include "tst_delay_relay.moc"
