#include "peertube_test_server.h"
#include "send_process.h"
#include "test_files.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <vector>

namespace {

constexpr qint64 mib = qint64(1) << 20;
constexpr qint64 fileSize = 50 * mib;
const QString password = u"correct horse"_qs; // every account's, on the test server
constexpr qint64 chunkCap = 4 * mib;          // the instance's limit, so the file goes in many chunks

// A video the player opens, grown to size with random bytes after its end,
// so that every chunk differs; empty when the fixture cannot be read.
QByteArray paddedVideo(qint64 size)
{
    QByteArray bytes = fileBytes(QStringLiteral(QUORVELL_FIXTURES_DIR "/media/clip-320x180.webm"));
    if (bytes.isEmpty())
        return bytes;
    std::vector<quint32> padding((size - bytes.size() + 3) / 4);
    QRandomGenerator::global()->fillRange(padding.data(), qsizetype(padding.size()));
    bytes.append(reinterpret_cast<const char *>(padding.data()), size - bytes.size());
    return bytes;
}

QString sha256Of(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

} // namespace

// The app's upload in a real process against the PeerTube-compatible test
// server: connections cut by the server, the process killed mid-way and
// started again, and the file still arrives whole without being sent twice.
class TestPeerTubeUploadKill : public QObject {
    Q_OBJECT

private:
    PeerTubeTestServer m_server;
    QTemporaryDir m_dir;

    // Seeds one of the admin's playlists; gives its id.
    qint64 seedPlaylist(const QString &title)
    {
        const QJsonArray ids =
                m_server.post(u"/test/seed"_qs,
                              {{u"playlists"_qs,
                                QJsonArray {QJsonObject {{u"displayName"_qs, title},
                                                         {u"updatedAt"_qs, u"2026-01-01T00:00:00Z"_qs}}}}})
                        .value(u"ids"_qs)
                        .toArray();
        return ids.isEmpty() ? 0 : qint64(ids.first().toDouble());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY2(m_server.start(false), "Node.js and the pinned packages (scripts/setup)");
    }

    void killedUploadGoesOnFromTheJournal()
    {
        const QString file = m_dir.filePath(u"long-take.webm"_qs);
        const QByteArray bytes = paddedVideo(fileSize);
        QVERIFY(!bytes.isEmpty());
        QVERIFY(writeFile(file, bytes));
        const QString sha256 = sha256Of(bytes);
        const QString appData = m_dir.filePath(u"app-data"_qs);
        const QString journal = appData + u"/peertube-uploads.json"_qs;
        const qint64 playlist = seedPlaylist(u"Takes"_qs);
        QVERIFY(playlist > 0);
        // The connection is cut twice, each time after the chunk is stored
        // and before its answer.
        m_server.post(u"/test/faults"_qs,
                      {{u"put"_qs, QJsonArray {u"ok"_qs, u"ok"_qs, u"drop"_qs, u"ok"_qs, u"ok"_qs, u"drop"_qs}},
                       {u"maxChunkSize"_qs, chunkCap}});

        int requestsOfFirstRun = 0;
        {
            SendProcess first(m_server.instance(), appData, {u"--playlist"_qs, QString::number(playlist), file},
                              password);
            // Killed right after both cuts (the sixth chunk ends at 21 MiB),
            // with more than half of the file still to go.
            QTRY_VERIFY_WITH_TIMEOUT(first.lastProgress() > 22 * mib || first.finished(), 120000);
            QVERIFY2(!first.finished(), qPrintable(first.lines().join(u'\n')));
            first.process().kill();
            QVERIFY(first.process().waitForFinished(10000));
            QCOMPARE(first.process().exitStatus(), QProcess::CrashExit);
            requestsOfFirstRun = int(m_server.state().value(u"uploads"_qs).toArray().size());
        }

        // The journal was never left half-written: it still names the session.
        QJsonParseError error;
        const QJsonArray kept = QJsonDocument::fromJson(fileBytes(journal), &error).array();
        QCOMPARE(error.error, QJsonParseError::NoError);
        QCOMPARE(kept.size(), 1);
        const QString uploadId = kept.first()[u"uploadId"_qs].toString();
        QVERIFY(!uploadId.isEmpty());
        QVERIFY(kept.first()[u"offset"_qs].toInteger() > 0);

        {
            SendProcess second(m_server.instance(), appData, {}, password);
            QTRY_VERIFY_WITH_TIMEOUT(second.finished(), 120000);
            QCOMPARE(second.process().exitStatus(), QProcess::NormalExit);
            QVERIFY2(second.process().exitCode() == 0 && second.lines().contains(u"DONE"_qs),
                     qPrintable(second.lines().join(u'\n')));
        }
        QCOMPARE(fileBytes(journal), QByteArray("[]"));

        const QJsonObject state = m_server.state();
        const QJsonArray log = state.value(u"uploads"_qs).toArray();
        int posts = 0;
        int cuts = 0;
        qint64 received = 0;
        for (const QJsonValue &request : log) {
            posts += request[u"method"_qs] == u"POST"_qs;
            received += request[u"received"_qs].toInteger();
            cuts += request[u"method"_qs] == u"PUT"_qs && request[u"received"_qs].toInteger() > 0
                    && !request.toObject().contains(u"status"_qs);
        }
        QCOMPARE(posts, 1);
        QVERIFY2(cuts >= 2, qPrintable(QString::number(cuts)));
        // Of all bytes sent in both runs, at most one chunk's worth twice.
        QVERIFY2(received >= fileSize && received <= fileSize + chunkCap, qPrintable(QString::number(received)));

        // The second run asked where the session stood and went on from there.
        QVERIFY(log.size() > requestsOfFirstRun + 1);
        const QJsonObject question = log.at(requestsOfFirstRun).toObject();
        QCOMPARE(question[u"range"_qs].toString(), u"bytes */%1"_qs.arg(fileSize));
        QCOMPARE(question[u"uploadId"_qs].toString(), uploadId);
        QCOMPARE(question[u"status"_qs].toInt(), 308);
        const qint64 held = question[u"answerRange"_qs].toString().section(u'-', 1).toLongLong() + 1;
        QVERIFY(held > 0);
        const QString next = log.at(requestsOfFirstRun + 1)[u"range"_qs].toString();
        QVERIFY2(next.startsWith(u"bytes %1-"_qs.arg(held)), qPrintable(next));

        // The instance holds the file as it is, in its playlist.
        const QJsonArray videos = state.value(u"videos"_qs).toArray();
        QCOMPARE(videos.size(), 1);
        const QJsonObject video = videos.first().toObject();
        QCOMPARE(video.value(u"sha256"_qs).toString(), sha256);
        const QJsonArray playlists = state.value(u"playlists"_qs).toArray();
        QCOMPARE(playlists.size(), 1);
        const QJsonArray elements = playlists.first()[u"elements"_qs].toArray();
        QCOMPARE(elements.size(), 1);
        QCOMPARE(elements.first()[u"videoId"_qs].toInteger(), video.value(u"id"_qs).toInteger());
    }

    // Two processes on one app-data folder: the second neither takes up
    // the upload the first has under way nor loses it from the journal.
    void secondProcessLeavesTheFirstOnesUploadAlone()
    {
        m_server.post(u"/test/reset"_qs);
        const QString appData = m_dir.filePath(u"shared-app-data"_qs);
        const QString journal = appData + u"/peertube-uploads.json"_qs;
        const QString clip = QStringLiteral(QUORVELL_FIXTURES_DIR "/media/clip-320x180.webm");
        const QString held = m_dir.filePath(u"held.webm"_qs);
        const QString own = m_dir.filePath(u"own.webm"_qs);
        // The player opens both; the held one is large enough for two chunks.
        QByteArray bytes = fileBytes(clip);
        QVERIFY(!bytes.isEmpty());
        QVERIFY(writeFile(own, bytes));
        bytes.append(QByteArray(int(2 * mib), '\0'));
        QVERIFY(writeFile(held, bytes));
        const qint64 playlist = seedPlaylist(u"Shared"_qs);
        // The first process's second chunk waits for ten minutes.
        m_server.post(u"/test/faults"_qs,
                      {{u"put"_qs, QJsonArray {u"ok"_qs, u"429:600"_qs}}, {u"maxChunkSize"_qs, mib}});

        SendProcess first(m_server.instance(), appData, {u"--playlist"_qs, QString::number(playlist), held}, password);
        QTRY_VERIFY_WITH_TIMEOUT(first.lastProgress() >= mib || first.finished(), 60000);
        QVERIFY2(!first.finished(), qPrintable(first.lines().join(u'\n')));
        {
            SendProcess second(m_server.instance(), appData, {u"--playlist"_qs, QString::number(playlist), own},
                               password);
            QTRY_VERIFY_WITH_TIMEOUT(second.finished(), 60000);
            QVERIFY2(second.process().exitCode() == 0 && second.lines().count(u"DONE"_qs) == 1,
                     qPrintable(second.lines().join(u'\n')));
        }
        const QJsonArray kept = QJsonDocument::fromJson(fileBytes(journal)).array();
        QCOMPARE(kept.size(), 1);
        QCOMPARE(kept.first()[u"file"_qs].toString(), held);
        QVERIFY(!first.finished());
        int sessions = 0;
        for (const QJsonValue &request : m_server.state().value(u"uploads"_qs).toArray())
            sessions += request[u"method"_qs] == u"POST"_qs;
        QCOMPARE(sessions, 2);
    }

    // Several uploads at once from one process, never more at once than the
    // catalog's limit. One is cut off mid-way and then held up, and so is
    // the one that waited for a free place, until the process is killed: the
    // others finish meanwhile, the journal keeps both held ones through all
    // the others' changes, the next process takes each up from its session,
    // and the instance ends with each video once.
    void parallelUploadsFinishAndTheCutOneGoesOnFromItsSession()
    {
        m_server.post(u"/test/reset"_qs);
        const QString appData = m_dir.filePath(u"parallel-app-data"_qs);
        const QString journal = appData + u"/peertube-uploads.json"_qs;
        constexpr int limit = 3;
        const QStringList names {u"cut"_qs, u"first"_qs, u"second"_qs, u"waiting"_qs};
        const QStringList held {u"cut"_qs, u"waiting"_qs};
        QStringList files;
        QSet<QString> digests;
        for (qsizetype i = 0; i < names.size(); ++i) {
            const QByteArray bytes = paddedVideo(6 * mib + i * 1000);
            QVERIFY(!bytes.isEmpty());
            files.append(m_dir.filePath(names[i] + u".webm"_qs));
            QVERIFY(writeFile(files.last(), bytes));
            digests.insert(sha256Of(bytes));
        }
        const qint64 playlist = seedPlaylist(u"Several"_qs);
        // The cut one's second chunk is stored and its connection cut before
        // the answer; once it has asked where it stands, its next chunk waits
        // for ten minutes, as the waiting one's second chunk does.
        const QJsonArray waitLong {u"429:600"_qs};
        m_server.post(u"/test/faults"_qs,
                      {{u"putFor"_qs,
                        QJsonObject {{u"cut"_qs, QJsonArray {u"ok"_qs, u"drop"_qs} + waitLong},
                                     {u"waiting"_qs, QJsonArray {u"ok"_qs} + waitLong}}},
                       {u"maxChunkSize"_qs, mib}});

        int requestsOfFirstRun = 0;
        {
            SendProcess first(
                    m_server.instance(), appData,
                    QStringList {u"--parallel"_qs, QString::number(limit), u"--playlist"_qs, QString::number(playlist)}
                            + files,
                    password);
            const auto bothHeld = [this, &held] {
                QSet<QString> throttled;
                for (const QJsonValue &request : m_server.state().value(u"uploads"_qs).toArray()) {
                    if (request[u"status"_qs].toInt() == 429)
                        throttled.insert(request[u"name"_qs].toString());
                }
                return throttled == QSet<QString>(held.cbegin(), held.cend());
            };
            // One at a time, the others would wait behind the held one.
            QTRY_VERIFY_WITH_TIMEOUT((first.lines().count(u"DONE"_qs) == 2 && bothHeld()) || first.finished(), 120000);
            QVERIFY2(!first.finished(), qPrintable(first.output()));
            first.process().kill();
            QVERIFY(first.process().waitForFinished(10000));
            requestsOfFirstRun = int(m_server.state().value(u"uploads"_qs).toArray().size());
        }
        const QJsonArray firstLog = m_server.state().value(u"uploads"_qs).toArray();
        // The cut did happen, to the cut one alone.
        int cuts = 0;
        for (const QJsonValue &request : firstLog) {
            if (request[u"method"_qs] == u"PUT"_qs && request[u"received"_qs].toInteger() > 0
                && !request.toObject().contains(u"status"_qs)) {
                QCOMPARE(request[u"name"_qs].toString(), u"cut"_qs);
                ++cuts;
            }
        }
        QCOMPARE(cuts, 1);
        // When each session opened, fewer than the limit were under way:
        // opened and not yet answered with their video.
        QHash<QString, double> finishedAt;
        for (const QJsonValue &request : firstLog) {
            if (request[u"method"_qs] == u"PUT"_qs && request[u"status"_qs].toInt() == 200)
                finishedAt.insert(request[u"name"_qs].toString(), request[u"answeredAt"_qs].toDouble());
        }
        QList<double> openedAt;
        for (const QJsonValue &request : firstLog) {
            if (request[u"method"_qs] != u"POST"_qs)
                continue;
            const double at = request[u"at"_qs].toDouble();
            const auto underWay =
                    std::count_if(openedAt.cbegin(), openedAt.cend(), [&](double opened) { return opened <= at; })
                    - std::count_if(finishedAt.cbegin(), finishedAt.cend(), [at](double done) { return done <= at; });
            QVERIFY2(underWay < limit, qPrintable(u"%1 under way"_qs.arg(underWay)));
            openedAt.append(at);
        }
        QCOMPARE(openedAt.size(), names.size());

        // The journal kept both held ones, in their order, each with its
        // session and what the instance held; the finished ones are gone.
        const QJsonArray kept = QJsonDocument::fromJson(fileBytes(journal)).array();
        QCOMPARE(kept.size(), held.size());
        QHash<QString, QString> sessionOf; // upload id -> the file's name
        for (qsizetype i = 0; i < held.size(); ++i) {
            QCOMPARE(QFileInfo(kept.at(i)[u"file"_qs].toString()).completeBaseName(), held[i]);
            QVERIFY(kept.at(i)[u"offset"_qs].toInteger() > 0);
            sessionOf.insert(kept.at(i)[u"uploadId"_qs].toString(), held[i]);
        }
        QCOMPARE(sessionOf.size(), held.size());
        QVERIFY(!sessionOf.contains(QString()));

        {
            SendProcess second(m_server.instance(), appData, {}, password);
            QTRY_VERIFY_WITH_TIMEOUT(second.finished(), 120000);
            QVERIFY2(second.succeeded() && second.lines().count(u"DONE"_qs) == held.size(),
                     qPrintable(second.output()));
        }
        QCOMPARE(fileBytes(journal), QByteArray("[]"));

        // Each asked where its session stood and went on from there.
        const QJsonObject state = m_server.state();
        const QJsonArray log = state.value(u"uploads"_qs).toArray();
        for (auto session = sessionOf.cbegin(); session != sessionOf.cend(); ++session) {
            QList<QJsonObject> requests;
            for (qsizetype i = requestsOfFirstRun; i < log.size(); ++i) {
                if (log.at(i)[u"uploadId"_qs] == session.key())
                    requests.append(log.at(i).toObject());
            }
            QVERIFY2(requests.size() >= 2, qPrintable(session.value()));
            QVERIFY2(requests.first()[u"range"_qs].toString().startsWith(u"bytes */"_qs), qPrintable(session.value()));
            QCOMPARE(requests.first()[u"status"_qs].toInt(), 308);
            const qint64 stood = requests.first()[u"answerRange"_qs].toString().section(u'-', 1).toLongLong() + 1;
            QVERIFY(stood > 0);
            const QString next = requests.at(1)[u"range"_qs].toString();
            QVERIFY2(next.startsWith(u"bytes %1-"_qs.arg(stood)), qPrintable(next));
        }
        int posts = 0;
        for (const QJsonValue &request : log)
            posts += request[u"method"_qs] == u"POST"_qs;
        QCOMPARE(posts, names.size());

        // Each video once, whole, in the playlist.
        QSet<QString> stored;
        const QJsonArray videos = state.value(u"videos"_qs).toArray();
        for (const QJsonValue &video : videos)
            stored.insert(video[u"sha256"_qs].toString());
        QCOMPARE(videos.size(), names.size());
        QCOMPARE(stored, digests);
        QCOMPARE(state.value(u"playlists"_qs).toArray().first()[u"elements"_qs].toArray().size(), names.size());
    }

    void cleanupTestCase() { m_server.stop(); }
};

QTEST_GUILESS_MAIN(TestPeerTubeUploadKill)
#include "tst_peertube_upload_kill.moc"
