#pragma once

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QString>

class QNetworkReply;

// Answers that are read whole into memory are held to a size: a reply whose
// declared length or received bytes pass its limit is aborted at once, so
// a server cannot make the app hold more than the limit.

// JSON answers of the sign-in services and the PeerTube API are far smaller.
inline constexpr qint64 wholeAnswerLimitBytes = 8 * 1024 * 1024;

// Aborts reply as soon as it is known to be larger than maximumBytes.
void limitAnswerSize(QNetworkReply *reply, qint64 maximumBytes = wholeAnswerLimitBytes);

// Whether reply was aborted for its size; then why, for people.
bool isCutForSize(const QNetworkReply *reply);
QString cutForSizeReason(const QNetworkReply *reply);

// The whole body of a finished reply; empty when it was cut for its size.
QByteArray readWholeAnswer(QNetworkReply *reply);

// An access manager whose every reply is held to a size limit.
class BoundedNetworkAccessManager : public QNetworkAccessManager {
    Q_OBJECT

public:
    explicit BoundedNetworkAccessManager(qint64 maximumBytes = wholeAnswerLimitBytes, QObject *parent = nullptr)
        : QNetworkAccessManager(parent), m_maximumBytes(maximumBytes)
    {
    }

protected:
    QNetworkReply *createRequest(Operation operation, const QNetworkRequest &request,
                                 QIODevice *outgoingData = nullptr) override;

private:
    const qint64 m_maximumBytes;
};
