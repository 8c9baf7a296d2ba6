#pragma once

#include "platform/services/bounded_answer.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <utility>

class QNetworkReply;

// Small pieces of HTTP that the network sign-in providers share.

// 0 when there is no usable answer (none came, or it was cut for its size).
int httpStatusOf(QNetworkReply *reply);

// Why an answer was not usable, for a person; never holds a secret.
QString failureOf(QNetworkReply *reply);

// Scheme, host and port of an address: enough to show, and free of any
// credentials or tokens its other parts might hold.
QString originOf(const QUrl &url);

// An application/x-www-form-urlencoded body. Every byte outside the RFC 3986
// unreserved set is escaped, so what the user typed (a "%41", a "+", an
// "&") reaches the server unchanged.
QByteArray formBody(const QList<std::pair<QByteArray, QString>> &fields);
