#include "platform/peertube/curl_chunk_sender.h"

#include "platform/peertube/peertube_session.h"
#include "platform/services/bounded_answer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QSslConfiguration>

#include <curl/curl.h>

#include <atomic>
#include <cstring>
#include <utility>

struct CurlChunkSender::Transfer {
    quint64 id = 0;
    QByteArray url;
    QList<std::pair<QByteArray, QByteArray>> fields;
    QString file;
    qint64 start = 0;
    qint64 length = 0;
    int deadlineMs = 0;
    QByteArray roots;
    QNetworkProxy proxy;
    std::atomic_bool stopped = false;
};

struct CurlChunkSender::Outcome {
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QString problem; // for people, when error is set
    int status = 0;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
};

namespace {

using Outcome = CurlChunkSender::Outcome;

constexpr qint64 progressIntervalMs = 100;
constexpr long uploadBufferBytes = 512 * 1024;

Outcome failure(QNetworkReply::NetworkError error, const QString &problem)
{
    Outcome outcome;
    outcome.error = error;
    outcome.problem = problem;
    return outcome;
}

Outcome cancelled()
{
    return failure(QNetworkReply::OperationCanceledError, QStringLiteral("Operation canceled"));
}

// Fields curl writes itself, whatever the request holds.
bool isOwnField(const QByteArray &name)
{
    for (const char *own : {"Host", "Content-Length", "Connection", "Transfer-Encoding", "Expect"}) {
        if (name.compare(own, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QNetworkReply::NetworkError errorOf(CURLcode code, long proxyStatus, bool throughProxy)
{
    if (proxyStatus == 407)
        return QNetworkReply::ProxyAuthenticationRequiredError;
    switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
        return QNetworkReply::TimeoutError;
    case CURLE_COULDNT_RESOLVE_PROXY:
        return QNetworkReply::ProxyNotFoundError;
    case CURLE_COULDNT_RESOLVE_HOST:
        return QNetworkReply::HostNotFoundError;
    case CURLE_COULDNT_CONNECT:
        return throughProxy ? QNetworkReply::ProxyConnectionRefusedError : QNetworkReply::ConnectionRefusedError;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        return QNetworkReply::SslHandshakeFailedError;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_SEND_FAIL_REWIND:
        return proxyStatus >= 300 ? QNetworkReply::ProxyConnectionClosedError : QNetworkReply::RemoteHostClosedError;
    case CURLE_UNSUPPORTED_PROTOCOL:
        return QNetworkReply::ProtocolUnknownError;
    case CURLE_WEIRD_SERVER_REPLY:
        return QNetworkReply::ProtocolFailure;
    default:
        return QNetworkReply::UnknownNetworkError;
    }
}

// The error Qt's own replies give an HTTP status of 400 and above.
QNetworkReply::NetworkError errorOf(int status)
{
    switch (status) {
    case 401:
        return QNetworkReply::AuthenticationRequiredError;
    case 403:
        return QNetworkReply::ContentAccessDenied;
    case 404:
        return QNetworkReply::ContentNotFoundError;
    case 405:
        return QNetworkReply::ContentOperationNotPermittedError;
    case 409:
        return QNetworkReply::ContentConflictError;
    case 410:
        return QNetworkReply::ContentGoneError;
    case 500:
        return QNetworkReply::InternalServerError;
    case 501:
        return QNetworkReply::OperationNotImplementedError;
    case 503:
        return QNetworkReply::ServiceUnavailableError;
    default:
        return status < 500 ? QNetworkReply::UnknownContentError : QNetworkReply::UnknownServerError;
    }
}

// The window of the file that is the request's body.
struct Body {
    QFile file;
    qint64 start = 0;
    qint64 length = 0;
    qint64 handedOver = 0;
    QString problem;
};

size_t readBody(char *buffer, size_t size, size_t count, void *data)
{
    auto *body = static_cast<Body *>(data);
    const qint64 wanted = std::min(qint64(size * count), body->length - body->handedOver);
    if (wanted <= 0)
        return 0;
    if (body->file.read(buffer, wanted) != wanted) {
        body->problem = QStringLiteral("%1 changed while it was being sent").arg(body->file.fileName());
        return CURL_READFUNC_ABORT;
    }
    body->handedOver += wanted;
    return size_t(wanted);
}

// Only to where the body already stands: a body that went out, even in
// part, is never sent again. curl would send it again on a fresh connection
// when a reused one breaks before any answer, but the server may have
// stored it; the upload asks the server where it stands instead.
int seekBody(void *data, curl_off_t offset, int origin)
{
    const auto *body = static_cast<const Body *>(data);
    return origin == SEEK_SET && offset == body->handedOver ? CURL_SEEKFUNC_OK : CURL_SEEKFUNC_CANTSEEK;
}

// The answer's body, up to one byte past the limit, which is enough for the
// reply to be cut for its size.
struct AnswerBody {
    QByteArray bytes;
    bool overLimit = false;
};

size_t writeAnswer(char *data, size_t size, size_t count, void *answer)
{
    auto *body = static_cast<AnswerBody *>(answer);
    const qint64 room = wholeAnswerLimitBytes + 1 - body->bytes.size();
    const qint64 n = qint64(size * count);
    body->bytes.append(data, qsizetype(std::min(n, room)));
    if (n > room) {
        body->overLimit = true;
        return 0;
    }
    return size_t(n);
}

// A field curl would send as something else: a line break would start a
// field, or a request, of the value's own making.
bool breaksFraming(const QByteArray &name, const QByteArray &value)
{
    return name.isEmpty() || name.contains(':') || name.contains('\r') || name.contains('\n') || value.contains('\r')
            || value.contains('\n');
}

struct FieldList {
    curl_slist *list = nullptr;
    ~FieldList() { curl_slist_free_all(list); }
    bool append(const QByteArray &line)
    {
        curl_slist *longer = curl_slist_append(list, line.constData());
        if (longer)
            list = longer;
        return longer != nullptr;
    }
};

// "scheme://host:port" of an HTTP or SOCKS 5 proxy, or empty for none.
QByteArray proxyUrlOf(const QNetworkProxy &proxy)
{
    const char *scheme = nullptr;
    switch (proxy.type()) {
    case QNetworkProxy::HttpProxy:
    case QNetworkProxy::HttpCachingProxy:
        scheme = "http://";
        break;
    case QNetworkProxy::Socks5Proxy:
        // The proxy resolves the host: the instance answers only to its name.
        scheme = "socks5h://";
        break;
    default:
        return {};
    }
    QUrl url;
    url.setHost(proxy.hostName());
    url.setPort(proxy.port());
    return scheme + url.authority(QUrl::FullyEncoded).toLatin1();
}

} // namespace

// The upload's curl handles, used on the sender's thread only, one transfer
// at a time; the multi handle holds the connection between transfers.
class CurlChunkSender::Channel : public QObject {
public:
    explicit Channel(CurlChunkSender *owner) : m_owner(owner)
    {
        static const CURLcode initialised = curl_global_init(CURL_GLOBAL_DEFAULT);
        Q_UNUSED(initialised);
        m_multi = curl_multi_init();
        m_easy = curl_easy_init();
    }

    ~Channel() override
    {
        curl_easy_cleanup(m_easy);
        curl_multi_cleanup(m_multi);
    }

    // Ends the wait of the transfer under way, from any thread.
    void wake() { curl_multi_wakeup(m_multi); }

    void run(const std::shared_ptr<Transfer> &transfer)
    {
        const Outcome outcome = transfer->stopped ? cancelled() : send(*transfer);
        CurlChunkSender *owner = m_owner;
        QMetaObject::invokeMethod(
                owner, [owner, id = transfer->id, outcome] { owner->deliver(id, outcome); }, Qt::QueuedConnection);
    }

private:
    struct Progress {
        CurlChunkSender *owner;
        Transfer *transfer;
        QElapsedTimer clock; // since progress was last told
        qint64 told = -1;
    };

    static int onProgress(void *data, curl_off_t, curl_off_t, curl_off_t, curl_off_t sent)
    {
        auto *progress = static_cast<Progress *>(data);
        if (progress->transfer->stopped)
            return 1;
        // At most ten a second, and always the last, as Qt's own replies
        // do: each one reaches the upload's card on the screen.
        if (sent != progress->told && sent > 0
            && (sent == progress->transfer->length || !progress->clock.isValid()
                || progress->clock.elapsed() >= progressIntervalMs)) {
            progress->clock.start();
            progress->told = sent;
            CurlChunkSender *owner = progress->owner;
            QMetaObject::invokeMethod(
                    owner,
                    [owner, id = progress->transfer->id, sent, total = progress->transfer->length] {
                        owner->tell(id, sent, total);
                    },
                    Qt::QueuedConnection);
        }
        return 0;
    }

    Outcome send(Transfer &transfer)
    {
        Body body;
        body.file.setFileName(transfer.file);
        body.start = transfer.start;
        body.length = transfer.length;
        if (!body.file.open(QIODevice::ReadOnly | QIODevice::Unbuffered) || !body.file.seek(transfer.start)
            || body.file.size() < transfer.start + transfer.length) {
            return failure(QNetworkReply::UnknownContentError,
                           QStringLiteral("Cannot read %1 from %2 on: %3")
                                   .arg(transfer.file)
                                   .arg(transfer.start)
                                   .arg(body.file.error() == QFileDevice::NoError ? QStringLiteral("it is shorter")
                                                                                  : body.file.errorString()));
        }
        FieldList fields;
        for (const auto &[name, value] : std::as_const(transfer.fields)) {
            if (breaksFraming(name, value))
                return failure(QNetworkReply::ProtocolInvalidOperationError,
                               QStringLiteral("A header of the request holds a line break"));
            // "Name;" is curl's way of sending a field with no value.
            if (!fields.append(value.isEmpty() ? name + ';' : name + ": " + value))
                return failure(QNetworkReply::UnknownNetworkError, QStringLiteral("Out of memory"));
        }
        // The body goes at once: waiting for "100 Continue" costs a round trip.
        if (!fields.append(QByteArrayLiteral("Expect:")))
            return failure(QNetworkReply::UnknownNetworkError, QStringLiteral("Out of memory"));

        CURL *easy = m_easy;
        // Options go back to their defaults; the connection stays.
        curl_easy_reset(easy);
        char problem[CURL_ERROR_SIZE] = {};
        AnswerBody answer;
        Progress progress {m_owner, &transfer, {}, -1};
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, problem);
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_URL, transfer.url.constData());
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(easy, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(easy, CURLOPT_INFILESIZE_LARGE, curl_off_t(transfer.length));
        // Fewer, larger reads of the file and writes to the connection.
        curl_easy_setopt(easy, CURLOPT_UPLOAD_BUFFERSIZE, long(uploadBufferBytes));
        curl_easy_setopt(easy, CURLOPT_READFUNCTION, readBody);
        curl_easy_setopt(easy, CURLOPT_READDATA, &body);
        curl_easy_setopt(easy, CURLOPT_SEEKFUNCTION, seekBody);
        curl_easy_setopt(easy, CURLOPT_SEEKDATA, &body);
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, fields.list);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, writeAnswer);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &answer);
        curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, onProgress);
        curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &progress);
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, long(transfer.deadlineMs));
        // Nothing moving for the session's time-out ends the chunk too.
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, long(PeerTubeSession::timeoutMs / 1000));
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_blob roots {transfer.roots.data(), size_t(transfer.roots.size()), CURL_BLOB_NOCOPY};
        if (!transfer.roots.isEmpty())
            curl_easy_setopt(easy, CURLOPT_CAINFO_BLOB, &roots);
        // Always set, so that curl never takes a proxy from the environment
        // the application's settings do not name.
        const QByteArray proxyUrl = proxyUrlOf(transfer.proxy);
        curl_easy_setopt(easy, CURLOPT_PROXY, proxyUrl.constData());
        const QByteArray proxyUser = transfer.proxy.user().toUtf8();
        const QByteArray proxyPassword = transfer.proxy.password().toUtf8();
        if (!proxyUrl.isEmpty()) {
            curl_easy_setopt(easy, CURLOPT_PROXYTYPE,
                             long(transfer.proxy.type() == QNetworkProxy::Socks5Proxy ? CURLPROXY_SOCKS5_HOSTNAME
                                                                                      : CURLPROXY_HTTP));
            curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
            if (!proxyUser.isEmpty()) {
                // Apart rather than as "user:password", which a colon in
                // the name would break.
                curl_easy_setopt(easy, CURLOPT_PROXYUSERNAME, proxyUser.constData());
                curl_easy_setopt(easy, CURLOPT_PROXYPASSWORD, proxyPassword.constData());
                curl_easy_setopt(easy, CURLOPT_PROXYAUTH, CURLAUTH_ANY);
            }
        }

        const CURLcode code = perform(transfer);
        long proxyStatus = 0;
        curl_easy_getinfo(easy, CURLINFO_HTTP_CONNECTCODE, &proxyStatus);
        if (transfer.stopped)
            return cancelled();
        if (!body.problem.isEmpty())
            return failure(QNetworkReply::UnknownContentError, body.problem);
        if (code != CURLE_OK && !(code == CURLE_WRITE_ERROR && answer.overLimit)) {
            return failure(errorOf(code, proxyStatus, !proxyUrl.isEmpty()),
                           QString::fromUtf8(*problem ? problem : curl_easy_strerror(code)));
        }
        Outcome outcome;
        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        outcome.status = int(status);
        outcome.body = std::move(answer.bytes);
        for (curl_header *field = nullptr; (field = curl_easy_nextheader(easy, CURLH_HEADER, -1, field));)
            outcome.headers.append({QByteArray(field->name), QByteArray(field->value)});
        return outcome;
    }

    CURLcode perform(const Transfer &transfer)
    {
        CURLcode code = CURLE_FAILED_INIT;
        if (curl_multi_add_handle(m_multi, m_easy) != CURLM_OK)
            return code;
        int running = 1;
        while (running && !transfer.stopped) {
            if (curl_multi_perform(m_multi, &running) != CURLM_OK)
                break;
            if (running && curl_multi_poll(m_multi, nullptr, 0, 1000, nullptr) != CURLM_OK)
                break;
        }
        int left = 0;
        while (CURLMsg *message = curl_multi_info_read(m_multi, &left)) {
            if (message->msg == CURLMSG_DONE)
                code = message->data.result;
        }
        // A transfer taken off midway closes its connection.
        curl_multi_remove_handle(m_multi, m_easy);
        return code;
    }

    CurlChunkSender *const m_owner;
    CURLM *m_multi = nullptr;
    CURL *m_easy = nullptr;
};

// What the caller holds: told of progress and of the end by the sender.
class CurlChunkSender::Reply : public QNetworkReply {
public:
    Reply(const QNetworkRequest &request, CurlChunkSender *sender, std::shared_ptr<Transfer> transfer)
        : QNetworkReply(sender), m_sender(sender), m_transfer(std::move(transfer))
    {
        setRequest(request);
        setUrl(request.url());
        setOperation(QNetworkAccessManager::PutOperation);
        QIODevice::open(QIODevice::ReadOnly);
        limitAnswerSize(this);
    }

    ~Reply() override { stopTransfer(); }

    void abort() override { failWith(OperationCanceledError, QStringLiteral("Operation canceled")); }
    qint64 bytesAvailable() const override { return m_body.size() - m_bodyRead + QNetworkReply::bytesAvailable(); }
    bool isSequential() const override { return true; }

    void progressed(qint64 sent, qint64 total) { emit uploadProgress(sent, total); }

    void complete(const Outcome &outcome)
    {
        if (isFinished())
            return;
        if (outcome.error != NoError) {
            failWith(outcome.error, outcome.problem);
            return;
        }
        setAttribute(QNetworkRequest::HttpStatusCodeAttribute, outcome.status);
        // Repeated fields are joined, as Qt's own replies do.
        for (const auto &[name, value] : outcome.headers) {
            const QByteArray before = rawHeader(name);
            setRawHeader(name, hasRawHeader(name) ? before + ", " + value : value);
        }
        m_body = outcome.body;
        // Either may cut the answer for its size, which ends the reply.
        emit metaDataChanged();
        if (!isFinished())
            emit downloadProgress(m_body.size(), m_body.size());
        if (isFinished())
            return;
        if (outcome.status >= 400) {
            const NetworkError code = errorOf(outcome.status);
            setError(code,
                     QStringLiteral("Error transferring %1 - server replied with HTTP status %2")
                             .arg(url().toDisplayString(QUrl::RemoveQuery))
                             .arg(outcome.status));
            emit errorOccurred(code);
        }
        if (!m_body.isEmpty())
            emit readyRead();
        end();
    }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 n = std::min(maxSize, qint64(m_body.size()) - m_bodyRead);
        if (n <= 0)
            return isFinished() ? -1 : 0;
        std::memcpy(data, m_body.constData() + m_bodyRead, size_t(n));
        m_bodyRead += n;
        return n;
    }

private:
    void failWith(NetworkError code, const QString &problem)
    {
        if (isFinished())
            return;
        stopTransfer();
        setError(code, problem);
        emit errorOccurred(code);
        end();
    }

    void end()
    {
        m_transfer.reset();
        setFinished(true);
        emit finished();
    }

    void stopTransfer()
    {
        if (m_transfer && m_sender)
            m_sender->stop(m_transfer);
        m_transfer.reset();
    }

    QPointer<CurlChunkSender> m_sender;
    std::shared_ptr<Transfer> m_transfer; // until the reply ends
    QByteArray m_body;
    qint64 m_bodyRead = 0;
};

CurlChunkSender::CurlChunkSender(QObject *parent) : QObject(parent), m_channel(std::make_unique<Channel>(this))
{
    m_channel->moveToThread(&m_thread);
    m_thread.setObjectName(u"Upload"_qs);
}

CurlChunkSender::~CurlChunkSender()
{
    // The replies go with the sender without a word, which would reach an
    // owner that is going too; each stops its transfer as it goes.
    for (const QPointer<Reply> &reply : std::as_const(m_replies))
        delete reply.data();
    m_thread.quit();
    m_thread.wait();
}

QNetworkReply *CurlChunkSender::put(const QNetworkRequest &request, const QString &file, qint64 start, qint64 length,
                                    int deadlineMs)
{
    auto transfer = std::make_shared<Transfer>();
    transfer->id = ++m_nextId;
    transfer->url = request.url().toEncoded();
    for (const QByteArray &name : request.rawHeaderList()) {
        if (!isOwnField(name))
            transfer->fields.append({name, request.rawHeader(name)});
    }
    transfer->file = file;
    transfer->start = start;
    transfer->length = length;
    transfer->deadlineMs = deadlineMs;
    // Roots matter only to TLS; working them out loads Qt's TLS back end and
    // the system's certificates, work a plain HTTP upload need not wait for.
    if (request.url().scheme() == u"https"_qs)
        transfer->roots = trustedRoots(request);
    transfer->proxy = QNetworkProxyFactory::proxyForQuery(QNetworkProxyQuery(request.url())).value(0);

    auto *reply = new Reply(request, this, transfer);
    m_replies.insert(transfer->id, reply);
    if (!m_thread.isRunning())
        m_thread.start();
    Channel *channel = m_channel.get();
    QMetaObject::invokeMethod(
            channel, [channel, transfer] { channel->run(transfer); }, Qt::QueuedConnection);
    return reply;
}

QByteArray CurlChunkSender::trustedRoots(const QNetworkRequest &request)
{
    const QList<QSslCertificate> wanted = request.sslConfiguration().caCertificates();
    if (wanted == m_rootsFor)
        return m_roots;
    // Handing curl roots of its own replaces the system's, so they go too.
    const QList<QSslCertificate> system = QSslConfiguration::systemCaCertificates();
    QByteArray added;
    for (const QSslCertificate &certificate : wanted) {
        if (!system.contains(certificate))
            added += certificate.toPem();
    }
    m_roots.clear();
    if (!added.isEmpty()) {
        for (const QSslCertificate &certificate : system)
            m_roots += certificate.toPem();
        m_roots += added;
    }
    m_rootsFor = wanted;
    return m_roots;
}

void CurlChunkSender::deliver(quint64 id, const Outcome &outcome)
{
    if (const QPointer<Reply> reply = m_replies.take(id))
        reply->complete(outcome);
}

void CurlChunkSender::tell(quint64 id, qint64 sent, qint64 total)
{
    if (const QPointer<Reply> reply = m_replies.value(id))
        reply->progressed(sent, total);
}

void CurlChunkSender::stop(const std::shared_ptr<Transfer> &transfer)
{
    transfer->stopped = true;
    m_channel->wake();
}
