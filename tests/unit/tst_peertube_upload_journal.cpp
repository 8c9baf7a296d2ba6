#include "platform/peertube/peertube_upload_journal.h"
#include "test_files.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <memory>

// The upload journal as more than one process uses it: changes under its
// lock, each applied to the file as it is, and claims on entries.
class TestPeerTubeUploadJournal : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    PeerTubeUploadJournal::Entry entryNamed(const QString &id) const
    {
        PeerTubeUploadJournal::Entry entry;
        entry.id = id;
        entry.instance = u"http://localhost:9000"_qs;
        entry.file = m_dir.filePath(u"video.webm"_qs);
        entry.size = 1000;
        return entry;
    }

private slots:
    // Each writer puts its entries and removes every other one, at the
    // same time as the other; what either left stays.
    void concurrentChangesKeepEachOthers()
    {
        const QString path = m_dir.filePath(u"concurrent.json"_qs);
        constexpr int perWriter = 40;
        auto writer = [this, path](const QString &name) {
            return QThread::create([this, path, name] {
                PeerTubeUploadJournal journal(path);
                for (int i = 0; i < perWriter; ++i) {
                    journal.put(entryNamed(u"%1-%2"_qs.arg(name).arg(i)));
                    if (i % 2 == 1)
                        journal.remove(u"%1-%2"_qs.arg(name).arg(i - 1));
                }
            });
        };
        std::unique_ptr<QThread> first(writer(u"a"_qs));
        std::unique_ptr<QThread> second(writer(u"b"_qs));
        first->start();
        second->start();
        QVERIFY(first->wait(60000));
        QVERIFY(second->wait(60000));

        QStringList ids;
        for (const auto &entry : PeerTubeUploadJournal(path).entries())
            ids.append(entry.id);
        QStringList expected;
        for (int i = 1; i < perWriter; i += 2)
            expected << u"a-%1"_qs.arg(i) << u"b-%1"_qs.arg(i);
        ids.sort();
        expected.sort();
        QCOMPARE(ids, expected);
    }

    // A claim holds while its journal lives, and goes with the entry.
    void claimsKeepAnEntryToOneHolder()
    {
        const QString path = m_dir.filePath(u"claims.json"_qs);
        auto holder = std::make_unique<PeerTubeUploadJournal>(path);
        PeerTubeUploadJournal other(path);
        QVERIFY(holder->claim(u"one"_qs));
        QVERIFY(holder->claim(u"two"_qs));
        QVERIFY(!other.claim(u"one"_qs));
        holder->remove(u"two"_qs);
        QVERIFY(other.claim(u"two"_qs));
        holder.reset();
        QVERIFY(other.claim(u"one"_qs));
    }

    // An entry as written before files had an identity and a digest is
    // read, and checked by what it has.
    void entriesOfTheEarlierBuildAreRead()
    {
        const QString file = m_dir.filePath(u"kept.webm"_qs);
        QVERIFY(writeFile(file, QByteArray(5000, 'x')));
        const QString path = m_dir.filePath(u"earlier.json"_qs);
        const QJsonObject entry {
                {u"id"_qs, u"job"_qs},       {u"instance"_qs, u"http://localhost:9000"_qs},
                {u"uploadId"_qs, u"abc"_qs}, {u"file"_qs, file},
                {u"size"_qs, 5000},          {u"modified"_qs, QFileInfo(file).lastModified().toMSecsSinceEpoch()},
                {u"playlistId"_qs, 7},       {u"offset"_qs, 0}};
        QVERIFY(writeFile(path, QJsonDocument(QJsonArray {entry}).toJson()));
        const auto entries = PeerTubeUploadJournal(path).entries();
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries.first().uploadId, u"abc"_qs);
        QCOMPARE(entries.first().videoId, qint64(0));
        QVERIFY(entries.first().fileUnchanged());
    }

    // Journals on disk hold the SHA-256 of the file's first and last MiB as
    // earlier builds wrote it; the file is still recognised by it, and a
    // change at either end is seen.
    void storedEdgeDigestsStillMatch()
    {
        const QString file = m_dir.filePath(u"edges.webm"_qs);
        QByteArray content;
        for (int i = 0; i < 3 * 1024 * 1024 + 77; ++i)
            content.append(char(i * 7 + i / 4096));
        QVERIFY(writeFile(file, content));
        const qint64 edge = qint64(1) << 20;
        const QString written = QString::fromLatin1(
                QCryptographicHash::hash(content.first(edge) + content.last(edge), QCryptographicHash::Sha256).toHex());
        const auto readBack = [&](const QString &digest) {
            const QString path = m_dir.filePath(u"digest.json"_qs);
            const QJsonObject entry {{u"id"_qs, u"job"_qs},
                                     {u"instance"_qs, u"http://localhost:9000"_qs},
                                     {u"file"_qs, file},
                                     {u"size"_qs, content.size()},
                                     {u"modified"_qs, QFileInfo(file).lastModified().toMSecsSinceEpoch()},
                                     {u"playlistId"_qs, 7},
                                     {u"edgeDigest"_qs, digest}};
            return writeFile(path, QJsonDocument(QJsonArray {entry}).toJson())
                    && PeerTubeUploadJournal(path).entries().value(0).fileUnchanged();
        };
        QVERIFY(readBack(written));
        QByteArray changedEnd = content.last(edge);
        changedEnd[0] = char(changedEnd.at(0) + 1);
        QVERIFY(!readBack(QString::fromLatin1(
                QCryptographicHash::hash(content.first(edge) + changedEnd, QCryptographicHash::Sha256).toHex())));
    }
};

QTEST_GUILESS_MAIN(TestPeerTubeUploadJournal)
#include "tst_peertube_upload_journal.moc"
