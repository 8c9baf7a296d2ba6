/*
 * Sends one range of a local file as an HTTP/1.1 PUT over a socket of its own and shows it to
 * callers as a QNetworkReply. Once connected, writeHead() sends the header and writeBody() the
 * first pieces; each onBytesWritten() then tops the socket up, so the file is not held in memory
 * whole. What the server sends goes through m_answer and ends in takeAnswer() or failWith(). Both
 * close through end(), which sets m_over, the flag that later events check before acting.
 */
#include "platform/peertube/file_put_reply.h"

#include <QSslSocket>

#include <cstring>

namespace {

constexpr qint64 pieceBytes = 256 << 10;
// The socket is kept this full, so it never runs dry between two pieces.
constexpr qint64 socketFillBytes = qint64(1) << 20;
constexpr qsizetype maxAnswerBodyBytes = 1 << 20;
constexpr qint64 progressIntervalMs = 100;

// Fields the reply writes itself, whatever the request holds.
bool isOwnField(const QByteArray &name)
{
    // Content-Length must match the range sent here, and Transfer-Encoding would contradict it.
    // Expect would ask the server for a go-ahead that this code does not wait for.
    for (const char *own : {"Host", "Content-Length", "Connection", "Transfer-Encoding", "Expect"}) {
        if (name.compare(own, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Lets callers handle these errors like those of Qt's own replies; a socket error without a
// counterpart here becomes UnknownNetworkError.
QNetworkReply::NetworkError replyErrorOf(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return QNetworkReply::ConnectionRefusedError;
    case QAbstractSocket::RemoteHostClosedError:
        return QNetworkReply::RemoteHostClosedError;
    case QAbstractSocket::HostNotFoundError:
        return QNetworkReply::HostNotFoundError;
    case QAbstractSocket::SocketTimeoutError:
        return QNetworkReply::TimeoutError;
    case QAbstractSocket::SslHandshakeFailedError:
        return QNetworkReply::SslHandshakeFailedError;
    case QAbstractSocket::ProxyConnectionRefusedError:
        return QNetworkReply::ProxyConnectionRefusedError;
    case QAbstractSocket::ProxyNotFoundError:
        return QNetworkReply::ProxyNotFoundError;
    case QAbstractSocket::ProxyAuthenticationRequiredError:
        return QNetworkReply::ProxyAuthenticationRequiredError;
    default:
        return QNetworkReply::UnknownNetworkError;
    }
}

// The error Qt's own replies give an HTTP status of 400 and above.
QNetworkReply::NetworkError replyErrorOf(int status)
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
        // Covers the codes not listed: 422 becomes UnknownContentError, 502 UnknownServerError.
        return status < 500 ? QNetworkReply::UnknownContentError : QNetworkReply::UnknownServerError;
    }
}

} // namespace

FilePutReply::FilePutReply(const QNetworkRequest &request, const QString &file, qint64 start, qint64 length,
                           int timeoutMs, QObject *parent)
    : QNetworkReply(parent), m_file(file), m_start(start), m_length(length), m_answer(maxAnswerBodyBytes)
{
    setRequest(request);
    setUrl(request.url());
    setOperation(QNetworkAccessManager::PutOperation);
    // Opens only the reply's own reading side, without which QIODevice refuses reads; the file is
    // opened later, in connectToServer().
    QIODevice::open(QIODevice::ReadOnly);
    m_stall.setSingleShot(true);
    // Limits silence, not the whole upload: the timer starts again on connecting and whenever
    // bytes are written or arrive.
    m_stall.setInterval(timeoutMs);
    connect(&m_stall, &QTimer::timeout, this,
            [this] { failWith(TimeoutError, QStringLiteral("Operation timed out")); });
    // Begun from the event loop, so that whoever made the reply has
    // connected to it before anything, even a failure, can be told.
    QMetaObject::invokeMethod(this, &FilePutReply::connectToServer, Qt::QueuedConnection);
}

FilePutReply::~FilePutReply()
{
    dropSocket();
}

void FilePutReply::dropSocket()
{
    // The reply often ends while its socket is telling of something, and a
    // TLS socket closed from within its own signal crashes; deleting it
    // later closes the connection once it is done.
    if (m_socket) {
        // Disconnected first, so that a socket awaiting deletion cannot call back into a reply
        // that is over or gone. The pointer is released because the unique_ptr would otherwise
        // delete the socket on the spot.
        m_socket->disconnect(this);
        m_socket.release()->deleteLater();
    }
}

void FilePutReply::connectToServer()
{
    // The reply may have been aborted before this queued call came round.
    if (m_over)
        return;
    // The whole range must exist before anything is sent: start 100 and length 50 need a file of
    // at least 150 bytes. A file that is merely too short leaves QFile without an error, hence the
    // separate wording.
    if (!m_file.open(QIODevice::ReadOnly) || !m_file.seek(m_start) || m_file.size() < m_start + m_length) {
        failWith(UnknownContentError,
                 QStringLiteral("Cannot read %1 from %2 on: %3")
                         .arg(m_file.fileName())
                         .arg(m_start)
                         .arg(m_file.error() == QFileDevice::NoError ? QStringLiteral("it is shorter")
                                                                     : m_file.errorString()));
        return;
    }
    const QUrl url = request().url();
    const bool tls = url.scheme() == u"https";
    if (!tls && url.scheme() != u"http") {
        failWith(ProtocolUnknownError, QStringLiteral("Protocol \"%1\" is unknown").arg(url.scheme()));
        return;
    }
    if (tls) {
        auto *socket = new QSslSocket;
        QSslConfiguration configuration = request().sslConfiguration();
        // Set after taking the request's configuration, so the server's certificate is checked
        // whatever that configuration says.
        configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
        socket->setSslConfiguration(configuration);
        m_socket.reset(socket);
        // Waits for encrypted rather than connected, so no header or file data is written before
        // the TLS handshake is done.
        connect(socket, &QSslSocket::encrypted, this, &FilePutReply::writeHead);
    } else {
        m_socket = std::make_unique<QTcpSocket>();
        connect(m_socket.get(), &QTcpSocket::connected, this, &FilePutReply::writeHead);
    }
    connect(m_socket.get(), &QTcpSocket::bytesWritten, this, &FilePutReply::onBytesWritten);
    connect(m_socket.get(), &QTcpSocket::readyRead, this, &FilePutReply::onReadyRead);
    connect(m_socket.get(), &QTcpSocket::disconnected, this, &FilePutReply::onDisconnected);
    connect(m_socket.get(), &QTcpSocket::errorOccurred, this, &FilePutReply::onSocketError);
    // Started before connecting, so that the name lookup, the connection and the handshake are
    // under the time-out too.
    m_stall.start();
    if (tls)
        static_cast<QSslSocket *>(m_socket.get())->connectToHostEncrypted(url.host(), quint16(url.port(443)));
    else
        m_socket->connectToHost(url.host(), quint16(url.port(80)));
}

// Builds the request line and header fields as one block ending in an empty line, or gives nothing
// when a field holds a line break.
std::optional<QByteArray> FilePutReply::requestHead() const
{
    const QUrl url = request().url();
    QByteArray head = "PUT " + url.path(QUrl::FullyEncoded).toLatin1();
    if (url.hasQuery())
        head += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    // The user name and password of the address are left out of Host; a port stays when the
    // address names one.
    head += " HTTP/1.1\r\nHost: " + url.adjusted(QUrl::RemoveUserInfo).authority(QUrl::FullyEncoded).toLatin1()
            + "\r\n";
    for (const QByteArray &name : request().rawHeaderList()) {
        if (isOwnField(name))
            continue;
        const QByteArray value = request().rawHeader(name);
        // A line break in a value would start a field, or a request, of
        // the value's own making.
        if (name.contains('\r') || name.contains('\n') || value.contains('\r') || value.contains('\n'))
            return std::nullopt;
        head += name + ": " + value + "\r\n";
    }
    // The length is that of the range, not of the file. Asking the server to close lets the end of
    // the connection mark the end of an answer that states no length.
    head += "Content-Length: " + QByteArray::number(m_length) + "\r\nConnection: close\r\n\r\n";
    return head;
}

void FilePutReply::writeHead()
{
    m_stall.start(); // connected: the time-out starts afresh
    const std::optional<QByteArray> head = requestHead();
    if (!head) {
        failWith(ProtocolInvalidOperationError, QStringLiteral("A header of the request holds a line break"));
        return;
    }
    // Remembered because bytesWritten() counts header and body together, while progress is told
    // for the body alone.
    m_headLeft = head->size();
    m_socket->write(*head);
    writeBody();
}

void FilePutReply::writeBody()
{
    // m_over is tested first: a slot on uploadProgress may have aborted the reply, which leaves
    // m_socket null. A piece is added only while less than 1 MiB waits, so the socket holds less
    // than 1.25 MiB.
    while (!m_over && m_handedOver < m_length && m_socket->bytesToWrite() < socketFillBytes) {
        // The last piece is what remains: 600 KiB goes out as 256, 256 and 88 KiB.
        const qint64 n = std::min(pieceBytes, m_length - m_handedOver);
        m_piece.resize(n);
        // The file was long enough at the start, so a short read means it has changed. The
        // announced Content-Length can then no longer be met, and the upload must end.
        if (m_file.read(m_piece.data(), n) != n) {
            failWith(UnknownContentError, QStringLiteral("%1 changed while it was being sent").arg(m_file.fileName()));
            return;
        }
        m_socket->write(m_piece);
        m_handedOver += n;
    }
}

void FilePutReply::onBytesWritten(qint64 bytes)
{
    m_stall.start();
    // The header went in first, so its bytes are counted off first: with 300 left, a signal for
    // 1000 bytes adds 700 to m_sent.
    const qint64 ofHead = std::min(bytes, m_headLeft);
    m_headLeft -= ofHead;
    if (bytes > ofHead) {
        m_sent += bytes - ofHead;
        // At most ten a second, and always the last, as Qt's own replies
        // do: each one reaches the upload's card on the screen.
        if (m_sent == m_length || !m_progressClock.isValid() || m_progressClock.elapsed() >= progressIntervalMs) {
            m_progressClock.start();
            emit uploadProgress(m_sent, m_length);
        }
    }
    writeBody();
}

void FilePutReply::onReadyRead()
{
    m_stall.start();
    // An answer may be complete before the whole body is sent, for instance a refusal; it is taken
    // at once and the rest of the file stays unsent.
    switch (m_answer.feed(m_socket->readAll())) {
    case HttpAnswerReader::Complete:
        takeAnswer();
        break;
    case HttpAnswerReader::Broken:
        failWith(ProtocolFailure, QStringLiteral("The server's answer cannot be read: %1").arg(m_answer.problem()));
        break;
    case HttpAnswerReader::Reading:
        break;
    }
}

void FilePutReply::onDisconnected()
{
    if (m_over)
        return;
    // Bytes still in the socket are read before judging, and endOfStream() then decides whether
    // the answer is whole without more to come.
    m_answer.feed(m_socket->readAll());
    if (m_answer.endOfStream() == HttpAnswerReader::Complete)
        takeAnswer();
    else
        failWith(RemoteHostClosedError, QStringLiteral("Connection closed"));
}

void FilePutReply::onSocketError()
{
    if (m_over)
        return;
    // A server that answers and closes at once may be heard as an error
    // with its whole answer already in.
    m_answer.feed(m_socket->readAll());
    // A close by the server is an ordinary end here, so onDisconnected() settles it; the data is
    // already fed, and feeding what is left again adds nothing twice.
    if (m_socket->error() == QAbstractSocket::RemoteHostClosedError) {
        onDisconnected();
        return;
    }
    // For other errors a complete answer counts for more than the error that followed it.
    if (m_answer.state() == HttpAnswerReader::Complete) {
        takeAnswer();
        return;
    }
    failWith(replyErrorOf(m_socket->error()), m_socket->errorString());
}

void FilePutReply::takeAnswer()
{
    if (m_over)
        return;
    const int status = m_answer.status();
    setAttribute(QNetworkRequest::HttpStatusCodeAttribute, status);
    setAttribute(QNetworkRequest::HttpReasonPhraseAttribute, QString::fromLatin1(m_answer.reasonPhrase()));
    // Repeated fields are joined, as Qt's own replies do.
    QList<QByteArray> names;
    // Two fields of the same name with the values "a" and "b" become one field holding "a, b".
    for (const auto &[name, value] : m_answer.headers()) {
        if (!names.contains(name)) {
            names.append(name);
            setRawHeader(name, value);
        } else {
            setRawHeader(name, rawHeader(name) + ", " + value);
        }
    }
    // The body is stored before any signal goes out, so a slot on errorOccurred() can already read
    // the server's explanation.
    m_body = m_answer.body();
    emit metaDataChanged();
    if (status >= 400) {
        const NetworkError code = replyErrorOf(status);
        // The query is left out of the message, which may end up in logs or on the screen.
        setError(code,
                 QStringLiteral("Error transferring %1 - server replied: %2")
                         .arg(url().toDisplayString(QUrl::RemoveQuery), QString::fromLatin1(m_answer.reasonPhrase())));
        emit errorOccurred(code);
    }
    if (!m_body.isEmpty())
        emit readyRead();
    end();
}

void FilePutReply::failWith(NetworkError code, const QString &problem)
{
    // The first outcome stands: a failure told after the end changes neither the error nor the
    // body.
    if (m_over)
        return;
    setError(code, problem);
    emit errorOccurred(code);
    end();
}

void FilePutReply::end()
{
    // Set before the clean-up, so that nothing it sets off is taken for a new failure. The body
    // stays in m_body and can be read after finished().
    m_over = true;
    m_stall.stop();
    m_file.close();
    dropSocket();
    setFinished(true);
    emit finished();
}

void FilePutReply::abort()
{
    // Has no effect on a reply that is over. Before the connection begins, it ends the reply and
    // connectToServer() then returns at once.
    failWith(OperationCanceledError, QStringLiteral("Operation canceled"));
}

qint64 FilePutReply::bytesAvailable() const
{
    // The base class adds bytes already moved into QIODevice's own buffer but not yet handed to
    // the reader; m_bodyRead has counted those off.
    return m_body.size() - m_bodyRead + QNetworkReply::bytesAvailable();
}

qint64 FilePutReply::readData(char *data, qint64 maxSize)
{
    const qint64 n = std::min(maxSize, qint64(m_body.size()) - m_bodyRead);
    // Tells "nothing yet" (0) from "no more will come" (-1), which a reader needs to know when to
    // stop.
    if (n <= 0)
        return m_over ? -1 : 0;
    std::memcpy(data, m_body.constData() + m_bodyRead, size_t(n));
    m_bodyRead += n;
    return n;
}
