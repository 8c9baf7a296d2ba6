/*
 * Reads the outcome of a network reply and builds the addresses and form bodies for sign-in
 * requests. A cut answer is ruled out before its status counts, so a 200 with half a body does not
 * pass.
 */
#include "platform/signin/sign_in_http.h"

#include "platform/services/bounded_answer.h"

#include <QNetworkReply>

int httpStatusOf(QNetworkReply *reply)
{
    // What arrived of an answer cut for its size is not an answer.
    if (isCutForSize(reply))
        return 0;
    // Without a status line the attribute is an invalid QVariant, which toInt() turns into 0.
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

QString failureOf(QNetworkReply *reply)
{
    if (isCutForSize(reply))
        return cutForSizeReason(reply);
    const int status = httpStatusOf(reply);
    if (status >= 300 && status < 400)
        return QStringLiteral("HTTP status %1, a redirect, which is not followed").arg(status);
    if (status != 0)
        return QStringLiteral("HTTP status %1").arg(status);
    return reply->errorString();
}

QString originOf(const QUrl &url)
{
    return url.adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment)
            .toDisplayString();
}

QByteArray formBody(const QList<std::pair<QByteArray, QString>> &fields)
{
    QByteArray body;
    for (const auto &[name, value] : fields) {
        if (!body.isEmpty())
            body += '&';
        // Only values are escaped, so names must need none: {a, "x&y"}, {b, "1"} gives
        // a=x%26y&b=1.
        body += name + '=' + value.toUtf8().toPercentEncoding();
    }
    return body;
}
