/*
 * Keeps lists of playlists and videos in step with a PeerTube instance, makes changes to them
 * there, and carries video files up into playlists. List models call back here for pages, and
 * answers become rows; a change runs as a request whose answer finishes a CatalogReply and then
 * reloads the lists it touched. An upload is written to a journal, waits in a queue, has its file
 * probed, is sent in a session, and is then added to its playlist; the journal entry tells at
 * which of these steps a later start goes on. Answers arrive after the caller has moved on, so
 * replies and jobs are held by QPointer and checked again when they come. Signing in is what sets
 * the lists and the queue going.
 */
#include "platform/peertube/peertube_catalog.h"

#include "platform/catalog/catalog_rules.h"
#include "platform/peertube/peertube_patient_sender.h"
#include "platform/services/logging.h"
#include "platform/signin/sign_in_http.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageWriter>
#include <QJSEngine>
#include <QJsonDocument>
#include <QMimeDatabase>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QTimer>
#include <QUrlQuery>
#include <QtConcurrent>
#include <algorithm>
#include <utility>

namespace {

// A picture as JPEG under maxBytes, at the best quality that fits.
QByteArray jpegUnder(const QImage &picture, qint64 maxBytes)
{
    // Tries quality 90, 70, 50, 30 and 10 in turn and returns the first result strictly smaller
    // than maxBytes. An empty array means that none fitted or that the picture could not be
    // written. The conversion to RGB32 drops an alpha channel, which JPEG cannot hold.
    QByteArray bytes;
    for (int quality = 90; quality >= 10; quality -= 20) {
        bytes.clear();
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setQuality(quality);
        if (writer.write(picture.convertToFormat(QImage::Format_RGB32)) && bytes.size() < maxBytes)
            return bytes;
    }
    return {};
}

// What the worker thread hands back. With both members empty no picture was given, and the
// playlist is sent without one; a problem makes playlistChange refuse the whole change.
struct Thumbnail {
    QByteArray jpeg;
    QString problem;
};

// Runs on the worker pool, so it works on its arguments alone and reports trouble as text instead
// of touching a reply, which belongs to the catalogue's thread.
Thumbnail thumbnailOf(const QString &file, qint64 maxBytes)
{
    Thumbnail thumbnail;
    if (file.isEmpty())
        return thumbnail;
    const QImage picture = CatalogRules::thumbnailPicture(file, &thumbnail.problem);
    if (picture.isNull())
        return thumbnail;
    thumbnail.jpeg = jpegUnder(picture, maxBytes);
    if (thumbnail.jpeg.isEmpty())
        thumbnail.problem = QStringLiteral("%1 cannot be made into a thumbnail.").arg(QFileInfo(file).fileName());
    return thumbnail;
}

// A multipart/form-data body of text fields and, when given, one JPEG file.
QByteArray multipartBody(const QByteArray &boundary, const QList<std::pair<QByteArray, QString>> &fields,
                         const QByteArray &fileField, const QByteArray &jpeg)
{
    // Each part is a boundary line, its header, an empty line and the value; the line break after
    // the value belongs to the next boundary, not to the value. The two dashes after the last
    // boundary end the body. An empty jpeg leaves the file part out altogether, which an update
    // relies on to keep the present thumbnail.
    QByteArray body;
    for (const auto &[name, value] : fields) {
        body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value.toUtf8()
                + "\r\n";
    }
    if (!jpeg.isEmpty()) {
        body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + fileField
                + "\"; filename=\"thumbnail.jpg\"\r\nContent-Type: image/jpeg\r\n\r\n" + jpeg + "\r\n";
    }
    body += "--" + boundary + "--\r\n";
    return body;
}

// A playlist's form (as create and update send it) to path, and its body.
struct PlaylistForm {
    QNetworkRequest request;
    QByteArray body;
};

PlaylistForm playlistForm(const PeerTubeSession &session, const QString &path,
                          const QList<std::pair<QByteArray, QString>> &fields, const QByteArray &thumbnail)
{
    // The boundary must not occur inside a title or the JPEG bytes, or the body would be split
    // there; 64 random bits make that practically impossible. The header set below has to name the
    // same boundary as the body, which is why both are built here together.
    const QByteArray boundary = "quorvell" + QByteArray::number(QRandomGenerator::global()->generate64(), 16);
    PlaylistForm form {session.apiRequest(path), multipartBody(boundary, fields, "thumbnailfile", thumbnail)};
    form.request.setHeader(QNetworkRequest::ContentTypeHeader, "multipart/form-data; boundary=" + boundary);
    return form;
}

// What a change's answer means for its reply: done, refused (the instance
// will not do it: a 4xx), or failed (it could not be asked or did not cope).
CatalogReply::Outcome outcomeOf(int status)
{
    // For example, 204 is Done, and 404 and 429 are Refused. 401, 503 and 0 (no answer came) are
    // Failed: a 401 says something about the session, not about the change, so the same change may
    // go through after a new sign-in.
    if (status >= 200 && status < 300)
        return CatalogReply::Done;
    if (status >= 400 && status < 500 && status != 401)
        return CatalogReply::Refused;
    return CatalogReply::Failed;
}

QString reasonOf(QNetworkReply *answer)
{
    // 401 and 0 are worded here, since neither comes with text about the change itself; for other
    // statuses the answer's body is read for the reason.
    const int status = httpStatusOf(answer);
    if (status == 401)
        return QStringLiteral("The instance no longer takes this session; sign in again.");
    if (status == 0)
        return QStringLiteral("The instance cannot be reached: %1").arg(failureOf(answer));
    return problemOf(status, readWholeAnswer(answer));
}

} // namespace

QUrl PeerTubeCatalog::pictureOrigin() const
{
    return m_session->instance();
}

PeerTubeCatalog::PeerTubeCatalog(std::shared_ptr<PeerTubeSession> session, const PeerTubeSettings &settings,
                                 VideoProbeFactory probeFactory, const QString &journalPath, QObject *parent)
    : CatalogService(parent), m_session(std::move(session)), m_settings(settings), m_journal(journalPath),
      m_probeFactory(std::move(probeFactory))
{
    // Thumbnails and video checks each have a pool of one thread, so a long check of a large video
    // does not hold up a playlist change, and files are checked one after another however many
    // uploads start together.
    m_worker.setMaxThreadCount(1);
    m_prober.setMaxThreadCount(1);
    const QUrl instance = m_session->instance();
    m_playlists = new PagedListModel(
            playlistRoles,
            [this, instance](qint64 offset, int count, PagedListModel::Deliver deliver) {
                // The first page asks who is signed in: it may be someone else by now.
                withAccount(offset == 0, [=, this](const std::optional<PeerTubeAccount> &account, const QString &) {
                    // An empty list with a total of -1 is how the fetchers here tell a model that
                    // the fetch failed, as opposed to a list that is really empty, whose total is
                    // 0.
                    if (!account) {
                        deliver({}, -1);
                        return;
                    }
                    const QString path = u"/accounts/%1/video-playlists"_qs.arg(
                            QString::fromLatin1(QUrl::toPercentEncoding(account->name)));
                    // The instance's own search: case and accents ignored, as here.
                    const QString search = playlistSearch().trimmed();
                    const QString query = search.isEmpty()
                            ? u"sort=-updatedAt&playlistType=1"_qs
                            : u"sort=-updatedAt&playlistType=1&search=%1"_qs.arg(
                                    QString::fromLatin1(QUrl::toPercentEncoding(search)));
                    fetchRows(
                            path, query, offset, count,
                            [instance](const QJsonObject &item) { return playlistRowOf(item, instance); }, deliver);
                });
            },
            pageSize, this);
    // The search text is read when a page is fetched, so starting the list over is enough to apply
    // it. While signed out nothing is asked; the reload at sign-in picks up whatever the text is
    // by then.
    connect(this, &CatalogService::playlistSearchChanged, this, [this] {
        if (m_signedIn)
            m_playlists->restart();
    });
    m_latest = new PagedListModel(
            videoRoles,
            [this, instance](qint64, int, PagedListModel::Deliver deliver) {
                get(u"/users/me/videos"_qs, u"sort=-createdAt&start=0&count=%1"_qs.arg(latestCount),
                    [instance, deliver](QNetworkReply *answer) {
                        const auto page =
                                httpStatusOf(answer) == 200 ? readListPage(readWholeAnswer(answer)) : std::nullopt;
                        if (!page) {
                            deliver({}, -1);
                            return;
                        }
                        Rows rows;
                        for (const QJsonObject &item : page->items.mid(0, latestCount))
                            rows.append(videoRowOf(item, instance));
                        // The number of rows is given as the total, not the page's own total: this
                        // list is meant to end at latestCount videos even when the account has
                        // many more.
                        deliver(rows, rows.size());
                    });
            },
            latestCount, this);
    // The order from here on matters. Resumed jobs are appended to this model, so it has to exist
    // first; and onTokensChanged below may reload both lists and start the queue at once, so the
    // lists and the resumed jobs must be in place before it runs.
    m_uploads = new UploadListModel(this);
    resumeJournaledUploads();
    connect(m_session.get(), &PeerTubeSession::tokensChanged, this, &PeerTubeCatalog::onTokensChanged);
    // A session that is signed in already does not announce it again, so the present state is
    // taken up by hand.
    onTokensChanged();
    // Asked now, while the user signs in, rather than by the first upload,
    // which would wait a round trip or two for it.
    withChunkCap([](qint64) {});
}

PeerTubeCatalog::~PeerTubeCatalog()
{
    // Tasks that are running get to finish before the members go. This blocks for as long as a
    // check or a thumbnail still takes.
    m_worker.waitForDone();
    m_prober.waitForDone();
}

void PeerTubeCatalog::resumeJournaledUploads()
{
    // Turns the entries of earlier runs into queued jobs, without starting them; that waits for a
    // sign-in. Entries of another instance are skipped before claim(), so they stay in the journal
    // unclaimed.
    const QString instance = originOf(m_session->instance());
    for (const PeerTubeUploadJournal::Entry &entry : m_journal.entries()) {
        if (entry.instance != instance)
            continue; // another instance's, for a run configured for it
        if (!m_journal.claim(entry.id)) {
            qCInfo(lcServices, "Leaving %s to the process that is sending it.", qUtf8Printable(entry.file));
            continue;
        }
        auto *job = new UploadJob(entry.playlistId, entry.file, this);
        // Jobs can reach the script engine, whose garbage collector must not delete them: the
        // queue and several maps here hold plain pointers to them.
        QJSEngine::setObjectOwnership(job, QJSEngine::CppOwnership);
        m_uploads->append(job);
        // Once the instance holds the video, only its place in the playlist is left.
        if (entry.videoId <= 0 && !entry.fileUnchanged()) {
            // The entry is removed by hand because keepJournaledUntilOver, which would do so when
            // the job finishes, has not been called for this job. The job stays in the list as
            // failed, so the user learns why the file did not go.
            m_journal.remove(entry.id);
            job->finish(UploadJob::Failed,
                        QStringLiteral("%1 was changed or replaced since it was queued; it was not sent.")
                                .arg(QFileInfo(entry.file).fileName()));
            continue;
        }
        // A file of 1000 bytes with 400 confirmed shows 400 of 1000 before anything is sent again;
        // one whose video is already on the instance shows 1000 of 1000.
        job->setProgress(entry.videoId > 0 ? entry.size : entry.offset, entry.size);
        keepJournaledUntilOver(job, entry);
        m_queue.append(job);
    }
}

void PeerTubeCatalog::keepJournaledUntilOver(UploadJob *job, const PeerTubeUploadJournal::Entry &entry)
{
    // m_entries holds the entry of a job from here until the job finishes, and startUpload reads
    // it to choose where to begin. Call this before the job can start or be cancelled, or the
    // journal would keep an entry for a job that is over.
    m_entries.insert(job, entry);
    // However it ends, even cancelled before it starts, its entry goes.
    connect(job, &UploadJob::finished, this, [this, job, id = entry.id] {
        m_entries.remove(job);
        m_journal.remove(id);
    });
}

void PeerTubeCatalog::onTokensChanged()
{
    // The signal also comes when tokens are merely refreshed. Only going from signed out to signed
    // in, or back, has work to do here; without this check each refresh would reload every list.
    const bool signedIn = !m_session->accessToken().isEmpty();
    if (signedIn == m_signedIn)
        return;
    m_signedIn = signedIn;
    // The sign-in may have brought the account answer along. If so, the flag lets the first
    // playlist page use it instead of asking again, so both must be set before refreshAll below.
    // Signing out forgets the account, as the next user may be another.
    m_account = signedIn ? readAccount(m_session->takeAccountAnswer()) : std::nullopt;
    m_accountJustSignedIn = m_account.has_value();
    if (signedIn) {
        refreshAll();
        nameUploadPlaylists();
        // These jobs passed their check while signed out and still hold their places in the queue,
        // so startNextUpload would not pick them up; they are sent on directly. One cancelled or
        // deleted meanwhile is skipped.
        for (const QPointer<UploadJob> &checked : std::exchange(m_checkedWhileSignedOut, {})) {
            if (m_queue.isRunning(checked) && !checked->isOver()) {
                checked->setReason({});
                uploadWithLimits(checked);
            }
        }
        startNextUpload();
    }
}

void PeerTubeCatalog::checkLive()
{
    if (!m_signedIn)
        return;
    get(u"/users/me/videos"_qs, u"isLive=true&start=0&count=100"_qs, [this](QNetworkReply *answer) {
        const auto page = httpStatusOf(answer) == 200 ? readListPage(readWholeAnswer(answer)) : std::nullopt;
        if (!page)
            return; // what it knew stands until the next check
        // One broadcast on air among the videos returned is enough; an empty list means off air.
        const bool onAir = std::any_of(page->items.cbegin(), page->items.cend(), isLiveOnAir);
        setLive(onAir ? OnAir : OffAir);
    });
}

void PeerTubeCatalog::refreshAll()
{
    // Models made by videos() while signed out have not been loaded yet; the call at sign-in is
    // what fills them.
    if (!m_signedIn)
        return;
    m_playlists->reload();
    m_latest->reload();
    for (PagedListModel *model : std::as_const(m_videos))
        model->reload();
}

void PeerTubeCatalog::get(const QString &path, const QString &query, std::function<void(QNetworkReply *)> done)
{
    // The query is kept apart from the path so that the warning below names the path alone,
    // without search words or offsets. done is called for failures too, so each caller has to
    // check the status before it reads the body.
    QNetworkRequest request = m_session->apiRequest(path);
    QUrl url = request.url();
    url.setQuery(query);
    request.setUrl(url);
    PeerTubePatientSender::send(
            *m_session, this, request,
            [](QNetworkAccessManager &network, const QNetworkRequest &r) { return network.get(r); },
            [path, done](QNetworkReply *answer) {
                const int status = httpStatusOf(answer);
                if (status != 200)
                    qCWarning(lcServices, "PeerTube %s: %s", qUtf8Printable(path), qUtf8Printable(failureOf(answer)));
                done(answer);
            });
}

void PeerTubeCatalog::fetchRows(const QString &path, const QString &query, qint64 offset, int count, RowOf rowOf,
                                PagedListModel::Deliver deliver, Rows sofar)
{
    // The model is still answered, with a failure, so that it is not left waiting for a page that
    // was never requested.
    if (!m_signedIn) {
        deliver({}, -1);
        return;
    }
    // No request asks for more than pageSize rows. If pageSize were 50 and the model wanted 120,
    // this would ask for 50, then 50, then 20, each step passing on the rows gathered so far.
    const int asked = std::min(count, pageSize);
    get(path, u"%1&start=%2&count=%3"_qs.arg(query).arg(offset).arg(asked),
        [=, this, sofar = std::move(sofar)](QNetworkReply *answer) mutable {
            const auto page = httpStatusOf(answer) == 200 ? readListPage(readWholeAnswer(answer)) : std::nullopt;
            if (!page) {
                // A failure in a later step drops the rows of the earlier ones as well: the model
                // gets the whole range or a failure, not a part that looks complete.
                deliver({}, -1);
                return;
            }
            for (const QJsonObject &item : page->items.mid(0, asked))
                sofar.append(rowOf(item));
            // The next offset counts what the instance returned, not what was asked. The
            // empty-page check below ends the recursion even when the total promises rows that do
            // not come, for instance because some were deleted meanwhile.
            const qint64 next = offset + page->items.size();
            // A view that showed more than a request gives reloads them all.
            if (count > asked && !page->items.isEmpty() && next < page->total) {
                fetchRows(path, query, next, count - asked, rowOf, deliver, std::move(sofar));
                return;
            }
            deliver(sofar, page->total);
        });
}

void PeerTubeCatalog::withAccount(bool fresh, AccountHandler done)
{
    // A known account is enough unless a fresh one is wanted, and even then the one that came with
    // the sign-in serves once: exchange clears the flag, so the next fresh call asks the instance.
    // A call that does not need a fresh one leaves the flag alone, as the left side already
    // decides.
    if (m_account && (!fresh || std::exchange(m_accountJustSignedIn, false))) {
        done(m_account, {});
        return;
    }
    // A caller content with any account waits for a question already under way. A fresh caller
    // does not join, because that question may have been sent before the user changed.
    if (!fresh && m_accountAsks > 0) {
        m_accountJoiners.append(std::move(done));
        return;
    }
    ++m_accountAsks;
    get(u"/users/me"_qs, {}, [this, done](QNetworkReply *answer) {
        --m_accountAsks;
        const int status = httpStatusOf(answer);
        const auto account = status == 200 ? readAccount(readWholeAnswer(answer)) : std::nullopt;
        // A failed question leaves the account known before in place, although its own caller and
        // those who joined are told of the failure.
        if (account)
            m_account = account;
        const QString problem = account ? QString()
                : status == 200         ? QStringLiteral("The instance's account answer cannot be read.")
                                        : reasonOf(answer);
        done(account, problem);
        // The list is emptied before the calls, so a joiner that asks again from within its
        // handler lands in a new list and does not change the one being walked.
        for (const AccountHandler &joiner : std::exchange(m_accountJoiners, {}))
            joiner(account, problem);
    });
}

QAbstractItemModel *PeerTubeCatalog::videos(qint64 playlistId)
{
    // Each playlist gets one model, made at first use and handed out again after that, so views of
    // the same playlist share their rows and a reload reaches all of them.
    if (PagedListModel *model = m_videos.value(playlistId))
        return model;
    const QUrl instance = m_session->instance();
    auto *model = new PagedListModel(
            videoRoles,
            [this, playlistId, instance](qint64 offset, int count, PagedListModel::Deliver deliver) {
                fetchRows(
                        u"/video-playlists/%1/videos"_qs.arg(playlistId), {}, offset, count,
                        [playlistId, instance](const QJsonObject &item) {
                            return elementRowOf(item, playlistId, instance);
                        },
                        deliver);
            },
            pageSize, this);
    m_videos.insert(playlistId, model);
    if (m_signedIn)
        model->reload();
    return model;
}

void PeerTubeCatalog::change(CatalogReply *reply, const QNetworkRequest &request, PeerTubeSession::Send send,
                             std::function<void()> after)
{
    // The reply may be deleted before the answer comes, while the change still takes effect on the
    // instance; after() therefore runs on success whether or not anyone still waits. It does not
    // run on failure, which is why moveVideo restores its list itself.
    QPointer<CatalogReply> target(reply);
    PeerTubePatientSender::send(*m_session, this, request, std::move(send),
                                [this, target, after](QNetworkReply *answer) {
                                    const CatalogReply::Outcome outcome = outcomeOf(httpStatusOf(answer));
                                    if (outcome == CatalogReply::Done) {
                                        const qint64 id = readCreatedId(readWholeAnswer(answer), u"videoPlaylist"_qs);
                                        if (target)
                                            target->finish(outcome, {}, id);
                                        after();
                                        return;
                                    }
                                    const QString reason = reasonOf(answer);
                                    qCWarning(lcServices, "PeerTube change at %s: %s",
                                              qUtf8Printable(answer->url().path()), qUtf8Printable(reason));
                                    if (target)
                                        target->finish(outcome, reason);
                                });
}

CatalogReply *
PeerTubeCatalog::playlistChange(const QString &title, const QString &thumbnailFile,
                                std::function<void(CatalogReply *, const QString &, const QByteArray &)> send)
{
    // The reply can be finished by the time it is returned, as with an unusable title, so a caller
    // should look at its state and not only wait for the signal.
    auto *reply = new CatalogReply(this);
    QString problem;
    const QString stored = CatalogRules::title(title, &problem);
    if (stored.isEmpty()) {
        reply->finish(CatalogReply::Refused, problem);
        return reply;
    }
    QPointer<CatalogReply> target(reply);
    // Decoding and scaling a large picture would stall the interface, so it is done on the worker
    // pool. The continuation is bound to this object and runs on its thread, where replies may be
    // finished and requests sent.
    QtConcurrent::run(&m_worker, [file = localFileOf(thumbnailFile)] {
        return thumbnailOf(file, maxThumbnailBytes);
    }).then(this, [target, stored, send = std::move(send)](const Thumbnail &thumbnail) {
        if (!target)
            return;
        if (!thumbnail.problem.isEmpty())
            target->finish(CatalogReply::Refused, thumbnail.problem);
        else
            send(target, stored, thumbnail.jpeg);
    });
    return reply;
}

CatalogReply *PeerTubeCatalog::createPlaylist(const QString &title, const QString &thumbnailFile)
{
    return playlistChange(title, thumbnailFile,
                          [this](CatalogReply *reply, const QString &stored, const QByteArray &jpeg) {
                              postPlaylist(reply, stored, jpeg);
                          });
}

void PeerTubeCatalog::postPlaylist(CatalogReply *reply, const QString &title, const QByteArray &thumbnail)
{
    QPointer<CatalogReply> target(reply);
    // An account known already will do here. If none is known, the question is asked first and the
    // playlist is sent from its answer.
    withAccount(
            false,
            [this, target, title, thumbnail](const std::optional<PeerTubeAccount> &account, const QString &problem) {
                if (!target)
                    return;
                if (!account) {
                    target->finish(CatalogReply::Failed, problem);
                    return;
                }
                const auto privacy = m_settings.playlistPrivacy;
                QList<std::pair<QByteArray, QString>> fields {{"displayName", title},
                                                              {"privacy", QString::number(int(privacy))}};
                // Only a private playlist may stand outside a channel.
                if (privacy != PeerTubePrivacy::Private) {
                    // With no channel configured, the first one of the account is taken; otherwise
                    // the name has to match exactly. A missing channel is refused here, before the
                    // form goes out.
                    const auto channel = std::find_if(
                            account->channels.begin(), account->channels.end(), [this](const PeerTubeChannel &c) {
                                return m_settings.channel.isEmpty() || c.name == m_settings.channel;
                            });
                    if (channel == account->channels.end()) {
                        target->finish(CatalogReply::Refused,
                                       m_settings.channel.isEmpty()
                                               ? QStringLiteral("The account has no channel to put the playlist in.")
                                               : QStringLiteral("The account has no channel named \"%1\".")
                                                         .arg(m_settings.channel));
                        return;
                    }
                    fields.append({"videoChannelId", QString::number(channel->id)});
                }
                const PlaylistForm form = playlistForm(*m_session, u"/video-playlists"_qs, fields, thumbnail);
                change(
                        target, form.request,
                        [body = form.body](QNetworkAccessManager &network, const QNetworkRequest &r) {
                            return network.post(r, body);
                        },
                        [this] { m_playlists->reload(); });
            });
}

CatalogReply *PeerTubeCatalog::updatePlaylist(qint64 id, const QString &title, const QString &thumbnailFile)
{
    return playlistChange(
            title, thumbnailFile, [this, id](CatalogReply *reply, const QString &stored, const QByteArray &jpeg) {
                // The same form as a new playlist's; what is left out stays as it is.
                const PlaylistForm form =
                        playlistForm(*m_session, u"/video-playlists/%1"_qs.arg(id), {{"displayName", stored}}, jpeg);
                change(
                        reply, form.request,
                        [body = form.body](QNetworkAccessManager &network, const QNetworkRequest &r) {
                            return network.put(r, body);
                        },
                        [this, id, stored] {
                            m_playlists->reload();
                            // Upload jobs carry their own copy of the playlist's title, which
                            // reloading the playlists does not change.
                            m_uploads->namePlaylist(id, stored);
                        });
            });
}

// The state of one removal of several things, shared by the answers still to come and freed after
// the last of them. It outlives the reply: if that is deleted, the remaining removals are still
// sent and the lists still reloaded.
struct PeerTubeCatalog::Removals {
    QPointer<CatalogReply> reply;
    QStringList paths;
    QString items;
    std::function<void(qsizetype)> removed;
    std::function<void()> after;
    // sent is also the index of the next path to go. done <= answered <= sent <= paths.size()
    // holds throughout; answered counts failures too, done does not.
    qsizetype sent = 0;
    qsizetype answered = 0;
    int done = 0;
    CatalogReply::Outcome lastOutcome = CatalogReply::Done;
    QStringList reasons; // of those that did not go
};

CatalogReply *PeerTubeCatalog::removeEach(const QStringList &paths, const QString &items,
                                          std::function<void(qsizetype)> removed, std::function<void()> after)
{
    auto *reply = new CatalogReply(this);
    reply->setProgress(0, int(paths.size()));
    // With nothing to send no answer would ever come, and the reply would stay unfinished. Nothing
    // has changed either, so after() is not called.
    if (paths.isEmpty()) {
        reply->finish(CatalogReply::Done);
        return reply;
    }
    auto removals = std::make_shared<Removals>();
    removals->reply = reply;
    removals->paths = paths;
    removals->items = items;
    removals->removed = std::move(removed);
    removals->after = std::move(after);
    // Fills the places; from then on each answer sends the next one. With 5 paths and, say, 3
    // places, three go now, the first two answers send the fourth and fifth, and later calls find
    // nothing left. Surplus calls for a short list return at once.
    for (int i = 0; i < removalsAtOnce; ++i)
        sendNextRemoval(removals);
    return reply;
}

void PeerTubeCatalog::sendNextRemoval(const std::shared_ptr<Removals> &removals)
{
    if (removals->sent >= removals->paths.size())
        return;
    // The index is kept with the request because answers may come back in another order than they
    // were sent, and removed() must be told which item went.
    const qsizetype index = removals->sent++;
    PeerTubePatientSender::send(
            *m_session, this, m_session->apiRequest(removals->paths.at(index)),
            [](QNetworkAccessManager &network, const QNetworkRequest &r) { return network.deleteResource(r); },
            [this, removals, index](QNetworkReply *answer) {
                const CatalogReply::Outcome outcome = outcomeOf(httpStatusOf(answer));
                const int total = int(removals->paths.size());
                if (outcome == CatalogReply::Done) {
                    ++removals->done;
                    removals->removed(index);
                    if (removals->reply)
                        removals->reply->setProgress(removals->done, total);
                } else {
                    const QString reason = reasonOf(answer);
                    qCWarning(lcServices, "PeerTube change at %s: %s", qUtf8Printable(answer->url().path()),
                              qUtf8Printable(reason));
                    removals->lastOutcome = outcome;
                    removals->reasons.append(reason);
                }
                // The last answer, not the last request sent, ends the whole: only then does the
                // count reach the total, so the code below runs once.
                if (++removals->answered < total) {
                    sendNextRemoval(removals);
                    return;
                }
                // The lists show what the instance holds now, whichever went.
                removals->after();
                if (!removals->reply)
                    return;
                // A single item keeps its own outcome and reason, so a 404 shows as Refused. With
                // several, any failure makes the whole Failed, with a text that says how many
                // went; lastOutcome is not used then.
                if (removals->reasons.isEmpty())
                    removals->reply->finish(CatalogReply::Done);
                else if (total == 1)
                    removals->reply->finish(removals->lastOutcome, removals->reasons.first());
                else
                    removals->reply->finish(
                            CatalogReply::Failed,
                            CatalogReply::partlyRemoved(removals->done, total, removals->items, removals->reasons));
            });
}

CatalogReply *PeerTubeCatalog::removePlaylist(qint64 id)
{
    return removePlaylists({id});
}

CatalogReply *PeerTubeCatalog::removePlaylists(const QVariantList &given)
{
    QList<qint64> ids;
    // One unusable id refuses the whole list before anything is sent, rather than removing some
    // and then stopping.
    if (!idsOf(given, &ids))
        return refusedIds(QStringLiteral("Playlist"));
    QStringList paths;
    for (qint64 id : std::as_const(ids))
        paths.append(u"/video-playlists/%1"_qs.arg(id));
    // Uploads into a playlist are cancelled once the instance has confirmed that this very
    // playlist is gone; those into a playlist that could not be removed go on. ids and paths run
    // in parallel, so the index fits both.
    return removeEach(
            paths, QStringLiteral("playlists"),
            [this, ids](qsizetype i) { m_queue.cancelForRemovedPlaylist(ids.at(i)); },
            [this, ids] {
                m_playlists->reload();
                for (qint64 id : ids)
                    reloadVideos(id);
            });
}

CatalogReply *PeerTubeCatalog::removeVideo(qint64 playlistId, qint64 entryId)
{
    return removeVideos(playlistId, {entryId});
}

CatalogReply *PeerTubeCatalog::removeVideos(qint64 playlistId, const QVariantList &entryIds)
{
    QList<qint64> ids;
    if (!idsOf(entryIds, &ids))
        return refusedIds(QStringLiteral("Entry"));
    // The ids are those of entries in the playlist, not of videos: what is deleted is the entry,
    // and the video itself is not addressed.
    QStringList paths;
    for (qint64 id : std::as_const(ids))
        paths.append(u"/video-playlists/%1/videos/%2"_qs.arg(playlistId).arg(id));
    return removeEach(
            paths, QStringLiteral("videos"), [](qsizetype) {},
            [this, playlistId] {
                m_playlists->reload();
                reloadVideos(playlistId);
            });
}

void PeerTubeCatalog::reloadVideos(qint64 playlistId)
{
    // Only a playlist whose videos were asked for before has a model; for others there is nothing
    // to refresh.
    if (PagedListModel *model = m_videos.value(playlistId))
        model->reload();
}

CatalogReply *PeerTubeCatalog::moveVideo(qint64 playlistId, qint64 entryId, int index)
{
    auto *reply = new CatalogReply(this);
    PagedListModel *model = m_videos.value(playlistId);
    // Rows count from 0. A playlist without a model, or an entry that is not among its rows, gives
    // -1 and is refused, as is a target outside the loaded rows.
    const int from = model ? model->rowWhere("id", entryId) : -1;
    if (from < 0 || index < 0 || index >= model->rowCount()) {
        reply->finish(CatalogReply::Refused, QStringLiteral("This video is no longer in the playlist."));
        return reply;
    }
    // The row moves at once, before the instance is asked, so that the grid follows the user's
    // hand; the handler below puts the instance's order back if the move fails.
    model->moveRow(from, index);
    // Whatever kept the move from being made, the grid shows the instance's order again.
    connect(reply, &CatalogReply::finished, this, [this, reply, playlistId] {
        if (reply->outcome() != CatalogReply::Done)
            reloadVideos(playlistId);
    });
    QPointer<CatalogReply> target(reply);
    // The instance moves by position (from 1), not by element: first make
    // sure the element still stands where the grid showed it.
    get(u"/video-playlists/%1/videos"_qs.arg(playlistId), u"start=%1&count=1"_qs.arg(from),
        [this, target, playlistId, entryId, from, index](QNetworkReply *answer) {
            if (!target)
                return;
            const int status = httpStatusOf(answer);
            const auto page = status == 200 ? readListPage(readWholeAnswer(answer)) : std::nullopt;
            if (!page) {
                // An answer of 200 that cannot be read is treated as a 500, which makes it Failed;
                // passing 200 on would count as Done although nothing was moved.
                target->finish(outcomeOf(status == 200 ? 500 : status),
                               status == 200 ? QStringLiteral("The instance's answer cannot be read.")
                                             : reasonOf(answer));
                return;
            }
            if (page->items.isEmpty() || page->items.first().value(u"id"_qs).toInteger() != entryId) {
                target->finish(CatalogReply::Refused,
                               QStringLiteral("The playlist changed on the instance meanwhile; it is shown as it is "
                                              "now."));
                return;
            }
            // The position the instance states is preferred; row + 1 stands in when the answer has
            // none, as positions start at 1.
            const qint64 start = page->items.first().value(u"position"_qs).toInteger(from + 1);
            // The element goes right after insertAfterPosition as the
            // positions stand before the move.
            const qint64 wanted = index + 1;
            // Moving down, from position 2 to row 4: wanted is 5, and the entry goes after 5,
            // since its own leaving shifts the others up. Moving up, from position 5 to row 1:
            // wanted is 2, so it goes after 1. Row 0 gives 0, the very front.
            const qint64 insertAfter = wanted < start ? wanted - 1 : wanted;
            const QByteArray body = QJsonDocument(QJsonObject {{u"startPosition"_qs, start},
                                                               {u"insertAfterPosition"_qs, insertAfter},
                                                               {u"reorderLength"_qs, 1}})
                                            .toJson(QJsonDocument::Compact);
            QNetworkRequest request = m_session->apiRequest(u"/video-playlists/%1/videos/reorder"_qs.arg(playlistId));
            request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
            change(
                    target, request,
                    [body](QNetworkAccessManager &network, const QNetworkRequest &r) { return network.post(r, body); },
                    [this, playlistId] {
                        m_playlists->reload();
                        reloadVideos(playlistId);
                    });
        });
    return reply;
}

QString PeerTubeCatalog::videoNameOf(const QString &file)
{
    // Works on whole code points, so the cut at 120 cannot split a surrogate pair. The second trim
    // removes a space the cut may have left at the end. Short names are padded to 3: "a.mp4"
    // becomes "a__", while "talk.v2.mp4" becomes "talk.v2", as only the last suffix is dropped.
    QList<uint> name = QFileInfo(file).completeBaseName().trimmed().toUcs4();
    if (name.size() > 120)
        name = name.mid(0, 120);
    QString text = QString::fromUcs4(reinterpret_cast<const char32_t *>(name.constData()), name.size()).trimmed();
    while (text.toUcs4().size() < 3)
        text += u'_';
    return text;
}

UploadJob *PeerTubeCatalog::sendVideo(qint64 playlistId, const QString &file)
{
    return queueUpload(playlistId, localFileOf(file), 0);
}

UploadJob *PeerTubeCatalog::sendAgain(UploadJob *failed)
{
    // If the earlier try got the video onto the instance and failed only at the playlist, its id
    // is found here and just the adding is repeated. Otherwise the value is 0 and the file is sent
    // from the start.
    return queueUpload(failed->playlistId(), failed->file(), m_sentNotAdded.value(failed));
}

UploadJob *PeerTubeCatalog::queueUpload(qint64 playlistId, const QString &file, qint64 sentVideoId)
{
    auto *job = new UploadJob(playlistId, file, this);
    QJSEngine::setObjectOwnership(job, QJSEngine::CppOwnership);
    m_uploads->append(job);
    QString problem;
    // A file whose video is on the instance already is not needed any more, so it is not checked;
    // it may even have been deleted. A refused file still shows in the list, as a failed job
    // without a journal entry.
    if (sentVideoId <= 0 && !CatalogRules::isSendableVideoFile(job->file(), &problem)) {
        job->finish(UploadJob::Failed, problem);
        return job;
    }
    auto entry = PeerTubeUploadJournal::Entry::queued(originOf(m_session->instance()), job->file(), playlistId);
    if (sentVideoId > 0) {
        // The entry is made to look like one whose bytes have all gone up, so startUpload goes
        // straight to the playlist, now or after a restart.
        entry.videoId = sentVideoId;
        entry.offset = entry.size;
        job->setProgress(entry.size, entry.size);
    }
    m_journal.claim(entry.id); // a fresh id: no one else can hold it
    // Written only once it is claimed: another process reading the journal in between could
    // otherwise take the entry as abandoned and send the file as well.
    m_journal.put(entry);
    // Has to come before the job is queued, since startNextUpload may start it before this method
    // returns and startUpload reads the entry.
    keepJournaledUntilOver(job, entry);
    m_queue.append(job);
    nameUploadPlaylists();
    startNextUpload();
    return job;
}

void PeerTubeCatalog::nameUploadPlaylists()
{
    if (!m_signedIn)
        return;
    for (UploadJob *job : m_uploads->jobs()) {
        const qint64 id = job->playlistId();
        if (job->isOver() || !job->playlistTitle().isEmpty() || m_naming.contains(id))
            continue;
        // One question per playlist, however many files go to it.
        m_naming.insert(id);
        get(u"/video-playlists/%1"_qs.arg(id), {}, [this, id](QNetworkReply *answer) {
            // Cleared on failure too, so that a later call can ask again.
            m_naming.remove(id);
            // Unless it is found, the panel names the playlist by its id.
            const QString title = httpStatusOf(answer) == 200 ? readPlaylistTitle(readWholeAnswer(answer)) : QString();
            if (title.isEmpty())
                return;
            // The jobs are looked up afresh: some may have been added since the question was sent.
            // One that has a title by now, perhaps from a rename, keeps it.
            for (UploadJob *named : m_uploads->jobs())
                if (named->playlistId() == id && named->playlistTitle().isEmpty())
                    named->setPlaylistTitle(title);
        });
    }
}

void PeerTubeCatalog::setParallelUploads(int count)
{
    m_queue.setLimit(count);
    // Raising the limit opens places that no finishing upload would announce, so they are filled
    // here.
    startNextUpload();
}

void PeerTubeCatalog::startNextUpload()
{
    // This can be entered again from within its own loop: a job that fails as soon as it starts
    // ends through endUpload, which calls here. Asking the queue for each job anew keeps that
    // harmless. Signed out, jobs stay queued until onTokensChanged calls.
    if (!m_signedIn)
        return;
    while (UploadJob *job = m_queue.startNext())
        startUpload(job);
}

void PeerTubeCatalog::startUpload(UploadJob *job)
{
    // A job begins at one of three points, by its journal entry: with a video id only the adding
    // to the playlist is left; with an upload id the session goes on; with neither, the file is
    // checked first. The cancel handler is connected before any of them, as each may wait a long
    // time.
    QPointer<UploadJob> target(job);
    connect(job, &UploadJob::cancelRequested, this, [this, target] {
        if (!m_queue.isRunning(target))
            return;
        // While bytes are being sent, the upload object does the cancelling and its finished
        // signal ends the job. In the other phases there is no such object, so the job is ended
        // here.
        if (PeerTubeUpload *upload = m_sending.value(target))
            upload->cancel();
        else {
            // Cancelled while its video is being added to the playlist: the
            // instance holds it already, and it goes, as a cancelled
            // upload's session does, rather than stay outside any playlist.
            if (const qint64 videoId = m_entries.value(target).videoId; videoId > 0)
                deleteSentVideo(videoId);
            // Else still checking the video, or asking the instance for its
            // limits or the account: nothing is on the instance yet.
            endUpload(target, UploadJob::Cancelled, QStringLiteral("Cancelled."));
        }
    });
    // The instance holds the video of an earlier run already.
    if (const qint64 videoId = m_entries.value(job).videoId; videoId > 0) {
        addToPlaylist(job, videoId);
        return;
    }
    // A session under way was checked before its first byte went out, and
    // its file is unchanged since; checking it again could only lose it.
    if (!m_entries.value(job).uploadId.isEmpty()) {
        uploadWithLimits(job);
        return;
    }
    // Checked before anything is sent: a file the player cannot open would
    // otherwise go up whole before the instance could refuse it.
    std::shared_ptr<VideoProbe> probe = m_probeFactory ? m_probeFactory() : nullptr;
    // The task has its own copies of the probe and the file name and does not touch the job, which
    // may be cancelled or deleted while it runs. Its result is a text: empty means the file may be
    // sent.
    QtConcurrent::run(&m_prober, [probe, file = job->file()] {
        VideoFacts facts;
        QString problem;
        if (!probe)
            return QStringLiteral("This program cannot check videos.");
        return probe->probe(file, &facts, &problem) ? QString() : problem;
    }).then(this, [this, target](const QString &problem) {
        // Cancelling does not stop a check that is running; its result is dropped here instead.
        if (!m_queue.isRunning(target) || target->isOver())
            return;
        if (!problem.isEmpty())
            endUpload(target, UploadJob::Failed, problem);
        else if (m_signedIn)
            uploadWithLimits(target);
        else { // signed out meanwhile: it goes on at the next sign-in
            m_checkedWhileSignedOut.append(target);
            target->setReason(QStringLiteral("Waiting for sign-in"));
        }
    });
}

void PeerTubeCatalog::uploadWithLimits(UploadJob *job)
{
    QPointer<UploadJob> target(job);
    withChunkCap([this, target](qint64 cap) {
        withAccount(false, [this, target, cap](const std::optional<PeerTubeAccount> &account, const QString &problem) {
            // Both questions may be answered at once or much later, so the job is checked after
            // the second, right before it is used.
            if (!m_queue.isRunning(target) || target->isOver())
                return;
            if (!account)
                endUpload(target, UploadJob::Failed, problem);
            else
                upload(target, cap, *account);
        });
    });
}

void PeerTubeCatalog::withChunkCap(std::function<void(qint64)> done)
{
    if (m_chunkCap) {
        done(*m_chunkCap);
        return;
    }
    // Added before the count is looked at: the first waiter makes it 1 and sends the request,
    // later ones find it above 1 and only wait.
    m_chunkCapWaiters.append(std::move(done));
    if (m_chunkCapWaiters.size() > 1)
        return; // asked already
    // The instance's configuration is public: asked without a token, so
    // before a sign-in too.
    QNetworkReply *answer = m_session->network().get(m_session->apiRequest(u"/config"_qs));
    connect(answer, &QNetworkReply::finished, this, [this, answer] {
        answer->deleteLater();
        // Without the instance's limits, chunks are only bounded by our own
        // and by the 413s of whatever stands in front of it.
        qint64 cap = 0;
        // Only a 200 is remembered. After a failure the present waiters go on with 0, meaning no
        // known limit, and the next caller asks the instance again.
        if (httpStatusOf(answer) == 200) {
            cap = readMaxChunkSize(readWholeAnswer(answer));
            m_chunkCap = cap;
        } else {
            qCWarning(lcServices, "PeerTube /config: %s", qUtf8Printable(failureOf(answer)));
        }
        for (const auto &waiter : std::exchange(m_chunkCapWaiters, {}))
            waiter(cap);
    });
}

void PeerTubeCatalog::upload(UploadJob *job, qint64 chunkCap, const PeerTubeAccount &account)
{
    // 0 stands for no channel found. The choice is the same as for a new playlist: the first
    // channel, or the one whose name matches the settings.
    qint64 channelId = 0;
    for (const PeerTubeChannel &channel : account.channels) {
        if (m_settings.channel.isEmpty() || channel.name == m_settings.channel) {
            channelId = channel.id;
            break;
        }
    }
    if (channelId == 0) {
        endUpload(job, UploadJob::Failed,
                  m_settings.channel.isEmpty()
                          ? QStringLiteral("The account has no channel to send the video to.")
                          : QStringLiteral("The account has no channel named \"%1\".").arg(m_settings.channel));
        return;
    }
    const QFileInfo info(job->file());
    PeerTubeUpload::Source source;
    source.file = job->file();
    source.size = info.size();
    source.mimeType = QMimeDatabase().mimeTypeForFile(info).name().toUtf8();
    source.metadata = {{u"name"_qs, videoNameOf(job->file())},
                       {u"channelId"_qs, channelId},
                       {u"filename"_qs, info.fileName()},
                       {u"privacy"_qs, int(m_settings.videoPrivacy)}};
    auto *upload = new PeerTubeUpload(m_session, source, chunkCap, this);
    // Registered before start(), because the cancel handler looks here to tell a job that is
    // sending from one that is not.
    m_sending.insert(job, upload);
    QPointer<UploadJob> target(job);
    // One copy of the entry, shared by the handlers below, so that the upload id set by one is
    // there when another writes the journal. m_entries keeps the older state until the video
    // exists.
    auto entry = std::make_shared<PeerTubeUploadJournal::Entry>(m_entries.value(job));
    if (entry->uploadId.isEmpty()) {
        // A new session sends the file as it is now.
        entry->takeFileAsItIsNow();
        // The file may have changed while it waited in the queue, which does no harm as long as no
        // session has begun. With a session open, its recorded state must stay as it was, since
        // the bytes already sent belong to that state.
        entry->offset = 0;
    }
    // A new session (also one that replaces a session the instance dropped)
    // takes the place of the entry it goes on for.
    connect(upload, &PeerTubeUpload::sessionOpened, this, [this, entry](const QString &uploadId) {
        entry->uploadId = uploadId;
        entry->offset = 0;
        m_journal.put(*entry);
    });
    connect(upload, &PeerTubeUpload::progress, this, [this, target, entry](qint64 done, qint64 total, bool confirmed) {
        if (target)
            target->setProgress(done, total);
        // Only bytes the instance has confirmed are recorded, so a restart does not count on bytes
        // that were lost on the way. Comparing with the last offset avoids writing the journal
        // when nothing has moved.
        if (confirmed && !entry->uploadId.isEmpty() && done != entry->offset) {
            entry->offset = done;
            m_journal.put(*entry);
        }
    });
    connect(upload, &PeerTubeUpload::waiting, this, [target](const QString &why) {
        if (target)
            target->setReason(why);
    });
    connect(upload, &PeerTubeUpload::finished, this,
            [this, job, target, upload, entry](PeerTubeUpload::Outcome outcome, const QString &reason, qint64 videoId) {
                upload->deleteLater();
                m_sending.remove(job); // the key only: the job itself may be gone
                if (!target)
                    return;
                if (outcome == PeerTubeUpload::Done) {
                    // Kept until the video is in its playlist: the app may
                    // quit while the add waits, and the next start finishes it.
                    entry->videoId = videoId;
                    m_journal.put(*entry);
                    // From here on the cancel handler finds the video id in m_entries, which is
                    // how it knows that there is a video to delete.
                    m_entries.insert(target, *entry);
                    addToPlaylist(target, videoId);
                } else
                    endUpload(target, outcome == PeerTubeUpload::Cancelled ? UploadJob::Cancelled : UploadJob::Failed,
                              reason);
            });
    // An empty id opens a new session; otherwise the upload goes on with the recorded one.
    upload->start(entry->uploadId);
}

void PeerTubeCatalog::addToPlaylist(UploadJob *job, qint64 videoId, int failures)
{
    QPointer<UploadJob> target(job);
    QNetworkRequest request = m_session->apiRequest(u"/video-playlists/%1/videos"_qs.arg(job->playlistId()));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    const QByteArray body = QJsonDocument(QJsonObject {{u"videoId"_qs, videoId}}).toJson(QJsonDocument::Compact);
    PeerTubePatientSender::send(
            *m_session, this, request,
            [body](QNetworkAccessManager &network, const QNetworkRequest &r) { return network.post(r, body); },
            [this, target, videoId, failures](QNetworkReply *answer) {
                // A job cancelled while the request was out is over already, and its cancel
                // handler has dealt with the video.
                if (!target || target->isOver())
                    return;
                const int status = httpStatusOf(answer);
                // The instance holds the video already: a passing failure
                // (no answer, a 5xx, still throttled) is waited out, as the
                // upload's own are, rather than leave the video outside
                // its playlist.
                const bool passing = PeerTubePatientSender::isPassingStatus(status) || status == 429;
                // failures counts the passing failures before this one. If maxFailures were 5,
                // those arriving with 0 to 3 would be waited out and the one arriving with 4 would
                // end the job. Other refusals, such as a 404 for a deleted playlist, end it at
                // once.
                if (outcomeOf(status) == CatalogReply::Done)
                    endUpload(target, UploadJob::Done, {});
                else if (passing && failures + 1 < PeerTubeUpload::maxFailures) {
                    target->setReason(QStringLiteral("Waiting for the server"));
                    QTimer::singleShot(PeerTubePatientSender::backoffSeconds(failures) * 1000, this,
                                       [this, target, videoId, failures] {
                                           if (target && !target->isOver())
                                               addToPlaylist(target, videoId, failures + 1);
                                       });
                } else {
                    // Remembered before the job is ended: finishing it drops its journal entry,
                    // and a listener may call sendAgain straight away, which would send the whole
                    // file again if the id were not here yet.
                    m_sentNotAdded.insert(target, videoId);
                    // The map's keys are plain addresses, so an entry must go with its job, or a
                    // later job at the same address would inherit the video. The raw pointer is
                    // captured because QPointers are already null when destroyed is emitted.
                    connect(target, &QObject::destroyed, this,
                            [this, job = target.data()] { m_sentNotAdded.remove(job); });
                    endUpload(target, UploadJob::Failed,
                              QStringLiteral("The video was sent but could not be added to the playlist: %1")
                                      .arg(reasonOf(answer)));
                }
            },
            [target](int) {
                if (target)
                    target->setReason(QStringLiteral("Waiting for the server"));
            });
}

void PeerTubeCatalog::deleteSentVideo(qint64 videoId)
{
    // The job is being ended by the time the answer comes, so nobody can be told of a failure
    // there; the log keeps the id of the video left behind.
    m_session->sendAuthorized(
            this, m_session->apiRequest(u"/videos/%1"_qs.arg(videoId)),
            [](QNetworkAccessManager &network, const QNetworkRequest &r) { return network.deleteResource(r); },
            [videoId](QNetworkReply *answer) {
                if (outcomeOf(httpStatusOf(answer)) != CatalogReply::Done)
                    qCWarning(lcServices, "The cancelled video %lld stays on the instance: %s", videoId,
                              qUtf8Printable(reasonOf(answer)));
            });
}

void PeerTubeCatalog::endUpload(UploadJob *job, UploadJob::State state, const QString &reason)
{
    if (state == UploadJob::Failed)
        qCWarning(lcServices, "Sending %s failed: %s", qUtf8Printable(job->file()), qUtf8Printable(reason));
    // Finishing emits the signal that removes the journal entry. The place in the queue must then
    // be released before startNextUpload below, or the next job would find it still taken.
    job->finish(state, reason);
    m_queue.release(job);
    if (state == UploadJob::Done)
        refreshAll();
    startNextUpload();
}
