/*
 * Decides which addresses a picture may be fetched from and builds the network managers that hold
 * to that decision over a disk cache. PictureCache hands each manager the catalog's origin, and
 * createRequest() then sorts the requests: a scheme other than HTTP or HTTPS passes through, a
 * refused address gets a finished error reply, and the rest go out without credentials and with
 * redirects limited. The size limit is passed to the base class.
 */
#include "app/picture_cache.h"

#include "platform/services/bounded_answer.h"
#include "platform/signin/sign_in_http.h"
#include "platform/signin/sign_in_settings.h"

#include <QDir>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QStandardPaths>

namespace {

bool isSameOrigin(const QUrl &a, const QUrl &b)
{
    // A port left out counts as the scheme's usual one, so over HTTP a host with no port and the
    // same host with port 80 are one origin.
    const auto portOf = [](const QUrl &url) { return url.port(url.scheme() == u"https" ? 443 : 80); };
    return a.scheme() == b.scheme() && a.host() == b.host() && portOf(a) == portOf(b);
}

// The answer to a picture that is not asked for: an error, and no bytes.
class RefusedReply : public QNetworkReply {
public:
    RefusedReply(QNetworkAccessManager::Operation operation, const QNetworkRequest &request, const QString &reason,
                 QObject *parent)
        : QNetworkReply(parent)
    {
        setRequest(request);
        setUrl(request.url());
        setOperation(operation);
        open(ReadOnly | Unbuffered); // before the error: opening clears its text
        setError(ContentAccessDenied, reason);
        setFinished(true);
        // As a network reply does, it tells its end once its receiver is connected.
        QMetaObject::invokeMethod(
                this,
                [this] {
                    // The reply itself is the context of this queued call, so deleting the reply
                    // before the event loop gets here drops both signals.
                    emit errorOccurred(error());
                    emit finished();
                },
                Qt::QueuedConnection);
    }

    // Nothing is in flight to stop: the constructor has already finished the reply.
    void abort() override { }

protected:
    qint64 readData(char *, qint64) override { return -1; }
};

class PictureNetworkAccessManager : public BoundedNetworkAccessManager {
public:
    PictureNetworkAccessManager(QUrl origin, QObject *parent)
        : BoundedNetworkAccessManager(PictureCache::maximumPictureBytes, parent), m_origin(std::move(origin))
    {
    }

protected:
    QNetworkReply *createRequest(Operation operation, const QNetworkRequest &request, QIODevice *outgoingData) override
    {
        const QUrl address = request.url();
        const bool overNetwork = address.scheme() == u"http" || address.scheme() == u"https";
        if (!overNetwork)
            return BoundedNetworkAccessManager::createRequest(operation, request, outgoingData);
        if (!PictureCache::mayFetch(address, m_origin)) {
            return new RefusedReply(
                    operation, request,
                    QStringLiteral("a picture is fetched over HTTPS only, not from %1").arg(originOf(address)), this);
        }
        // Whoever asked, no credential of the session goes with a picture.
        QNetworkRequest bare = request;
        // A null value takes the header out of the request instead of sending it empty.
        bare.setRawHeader(QByteArrayLiteral("Authorization"), QByteArray());
        bare.setRawHeader(QByteArrayLiteral("Cookie"), QByteArray());
        bare.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        bare.setMaximumRedirectsAllowed(PictureCache::maximumRedirects);
        QNetworkReply *reply = BoundedNetworkAccessManager::createRequest(operation, bare, outgoingData);
        // The policy above refuses a step from HTTPS down to HTTP but lets HTTP lead on to HTTP,
        // which a picture from the loopback server could do; this ends such a fetch.
        connect(reply, &QNetworkReply::redirected, reply, [reply](const QUrl &target) {
            if (target.scheme() != u"https")
                reply->abort();
        });
        return reply;
    }

private:
    const QUrl m_origin;
};

} // namespace

QString PictureCache::defaultFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)).filePath(QStringLiteral("pictures"));
}

PictureCache::PictureCache(QString folder, QUrl origin) : m_folder(std::move(folder)), m_origin(std::move(origin)) { }

bool PictureCache::mayFetch(const QUrl &address, const QUrl &origin)
{
    if (address.scheme() == u"https")
        return !address.host().isEmpty();
    // With the default empty origin no plain HTTP address passes, since the schemes already
    // differ.
    return address.scheme() == u"http" && isSameOrigin(address, origin) && SignInSettings::isAllowedAddress(address);
}

QNetworkAccessManager *PictureCache::create(QObject *parent)
{
    auto *manager = new PictureNetworkAccessManager(m_origin, parent);
    // One cache object per manager: setCache() takes ownership, so a shared one would be deleted
    // with the first manager.
    auto *cache = new QNetworkDiskCache(manager);
    cache->setCacheDirectory(m_folder);
    cache->setMaximumCacheSize(maximumBytes);
    manager->setCache(cache);
    return manager;
}
