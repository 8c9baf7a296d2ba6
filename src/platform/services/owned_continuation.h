#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>

#include <utility>

// Calls handler with the result of future on owner's thread, unless owner is
// destroyed first: then the result is dropped and handler never runs. For
// work that may outlive its owner, such as a file read still running at quit.
// QFuture::then(owner, ...) is no substitute: Qt 6.4 asserts there that the
// owner is still alive when the work ends.
//
// The watcher is the owner's child, so it goes with the owner, and it always
// delivers through the event loop: handler never runs inside this call, even
// when the work has already finished.
template<typename T, typename Handler> void thenWhileAlive(QObject *owner, QFuture<T> future, Handler handler)
{
    auto *watcher = new QFutureWatcher<T>(owner);
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher,
                     [watcher, handler = std::move(handler)]() mutable {
                         watcher->deleteLater();
                         if (!watcher->isCanceled())
                             handler(watcher->result());
                     });
    watcher->setFuture(std::move(future));
}
