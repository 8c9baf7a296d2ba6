#pragma once

#include "delay_relay.h"

#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>

// The PeerTube test server as the upload benchmarks use it: started on
// loopback with its uploads in the scratch folder, reached directly or
// through a DelayRelay (a round trip, a rate per connection), signed in
// for curl, and asked over curl to forget its uploads, seed a playlist or
// open an upload session as the app opens one.
class PeerTubeBenchServer {
public:
    struct Link {
        std::chrono::milliseconds roundTrip {0};
        qint64 bytesPerSecond = 0; // each connection's, each way; 0: none
    };

    PeerTubeBenchServer(QString serverScript, QString scratchFolder);
    ~PeerTubeBenchServer();
    PeerTubeBenchServer(const PeerTubeBenchServer &) = delete;
    PeerTubeBenchServer &operator=(const PeerTubeBenchServer &) = delete;

    // Starts the server behind link and signs in; false when either fails
    // (the reason is logged).
    bool start(Link link);
    // Forgets every upload (files too); true when the server did.
    bool forgetUploads() const;
    // Forgets every upload and seeds one playlist; gives its id.
    std::optional<qint64> freshPlaylist() const;
    // Opens a session for a video of size bytes with the POST the app makes;
    // gives its upload URL, or empty.
    QString openSession(qint64 size, const QString &name) const;
    // curl's arguments that PUT a whole file of size bytes into a session,
    // less the file (-T FILE) and the upload URL, which come last.
    QStringList putArguments(qint64 size) const;

    // Every account's password on the test server.
    static QString password() { return QStringLiteral("correct horse"); }
    QUrl instance() const { return m_instance; }
    // The environment of the programs timed, with their home in the scratch folder.
    const QProcessEnvironment &environment() const { return m_environment; }

private:
    // Runs curl with arguments against the server; its output, or none.
    std::optional<QByteArray> curl(const QStringList &arguments) const;
    std::optional<QJsonObject> curlJson(const QStringList &arguments) const;
    bool signIn();

    QString m_serverScript;
    QString m_scratchFolder;
    std::unique_ptr<DelayRelay> m_relay;
    QProcessEnvironment m_environment;
    QProcess m_server;
    QUrl m_instance;
    QString m_headerFile; // the Authorization header, for curl
};
