#include "platform/services/bounded_answer.h"

#include <QNetworkReply>

namespace {

// Holds the limit a reply was cut at.
constexpr char cutAtProperty[] = "quorvellCutForSizeAt";

void cut(QNetworkReply *reply, qint64 maximumBytes)
{
    if (isCutForSize(reply))
        return;
    reply->setProperty(cutAtProperty, maximumBytes);
    reply->abort();
}

} // namespace

void limitAnswerSize(QNetworkReply *reply, qint64 maximumBytes)
{
    // Qt's network thread stops taking bytes off the socket while the
    // reply holds this much unread, so the sender is held back by TCP
    // itself and a busy GUI thread cannot let the answer pile up far past
    // the limit before the checks below see it. Twice the limit: Qt 6.4
    // may stop a little short of the buffer's size, and the answer must
    // still be seen to pass the limit.
    reply->setReadBufferSize(2 * maximumBytes);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, maximumBytes] {
        const QVariant declared = reply->header(QNetworkRequest::ContentLengthHeader);
        if (declared.isValid() && declared.toLongLong() > maximumBytes)
            cut(reply, maximumBytes);
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                     [reply, maximumBytes](qint64 received, qint64 total) {
                         if (received > maximumBytes || total > maximumBytes)
                             cut(reply, maximumBytes);
                     });
    // Progress is reported a few times a second at most, and not again
    // once the buffer above is full; every piece that arrives is announced.
    QObject::connect(reply, &QIODevice::readyRead, reply, [reply, maximumBytes] {
        if (reply->bytesAvailable() > maximumBytes)
            cut(reply, maximumBytes);
    });
}

bool isCutForSize(const QNetworkReply *reply)
{
    return reply->property(cutAtProperty).isValid();
}

QString cutForSizeReason(const QNetworkReply *reply)
{
    const qint64 limit = reply->property(cutAtProperty).toLongLong();
    constexpr qint64 mebibyte = 1024 * 1024;
    const QString size = limit % mebibyte == 0 ? QStringLiteral("%1 MiB").arg(limit / mebibyte)
                                               : QStringLiteral("%1 bytes").arg(limit);
    return QStringLiteral("the answer is larger than %1, the most that is read").arg(size);
}

QByteArray readWholeAnswer(QNetworkReply *reply)
{
    return isCutForSize(reply) ? QByteArray() : reply->readAll();
}

QNetworkReply *BoundedNetworkAccessManager::createRequest(Operation operation, const QNetworkRequest &request,
                                                          QIODevice *outgoingData)
{
    QNetworkReply *reply = QNetworkAccessManager::createRequest(operation, request, outgoingData);
    limitAnswerSize(reply, m_maximumBytes);
    return reply;
}
