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
