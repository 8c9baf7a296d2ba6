#include "scroll_measurement.h"

#include "app/frame_probe.h"

#include <QAbstractItemModel>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>
#include <cstdio>
#include <utility>

ScrollMeasurement::ScrollMeasurement(QQuickWindow &window, QQuickItem &list, qint64 rows)
    : m_window(&window), m_list(&list), m_model(list.property("model").value<QAbstractItemModel *>()), m_rows(rows)
{
    m_timeout.setSingleShot(true);
    m_timeout.setInterval(timeoutMs);
    connect(&m_timeout, &QTimer::timeout, this, [this] {
        qCritical("Scroll: the end of the list was not reached in time (%lld rows loaded)",
                  static_cast<long long>(shownItems()));
        report(false);
    });
}

void ScrollMeasurement::start()
{
    if (!m_model) {
        qCritical("Scroll: the list has no item model");
        emit finished(false);
        return;
    }
    FrameProbe &probe = FrameProbe::instance();
    probe.attach(m_window);
    // Each frame shown asks for the next step; a page of rows arriving at
    // the end asks for it too. Queued: the view takes the new rows first.
    connect(m_window, &QQuickWindow::frameSwapped, this, &ScrollMeasurement::step, Qt::QueuedConnection);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &ScrollMeasurement::rowsArrived, Qt::QueuedConnection);
    probe.startRecording();
    m_wall.start();
    m_timeout.start();
    step();
}

void ScrollMeasurement::step()
{
    if (m_done)
        return;
    if (!m_window || !m_list || !m_model) {
        report(false);
        return;
    }
    // Rows that just arrived count in the content's height only once laid out.
    QMetaObject::invokeMethod(m_list, "forceLayout");
    const qreal y = m_list->property("contentY").toReal();
    const qreal end =
            m_list->property("originY").toReal() + m_list->property("contentHeight").toReal() - m_list->height();
    if (y < end - 0.5) {
        m_waitingForRows = false;
        FrameProbe::instance().workStarted();
        m_list->setProperty("contentY", std::min(y + m_list->height(), end));
        ++m_steps;
        return;
    }
    // At the end of what is loaded: the view asks for the next page itself.
    if (shownItems() < m_rows) {
        m_waitingForRows = true;
        return;
    }
    report(true);
}

void ScrollMeasurement::rowsArrived()
{
    // A page the view asked for ahead of time comes while a step's frame is
    // still to be drawn: stepping again then would put two screens' work
    // into one frame.
    if (!std::exchange(m_waitingForRows, false))
        return;
    step();
}

qint64 ScrollMeasurement::shownItems() const
{
    // A grid's list rows hold several cards each, and it counts those.
    const QVariant cards = m_list ? m_list->property("cardCount") : QVariant();
    if (cards.isValid())
        return cards.toLongLong();
    return m_model ? m_model->rowCount() : 0;
}

void ScrollMeasurement::report(bool ok)
{
    m_done = true;
    m_timeout.stop();
    const QList<FrameProbe::Frame> frames = FrameProbe::instance().stopRecording();
    QJsonArray costs;
    QJsonArray renderSpans;
    for (const FrameProbe::Frame &frame : frames) {
        costs.append(double(frame.costNs) / 1e6);
        renderSpans.append(double(frame.renderNs) / 1e6);
    }
    const QJsonObject result {
            {u"rows"_qs, shownItems()},
            {u"steps"_qs, m_steps},
            {u"wallSeconds"_qs, double(m_wall.nsecsElapsed()) / 1e9},
            {u"frameCostsMs"_qs, costs},
            {u"frameRenderMs"_qs, renderSpans},
    };
    std::fputs(QJsonDocument(result).toJson(QJsonDocument::Compact).append('\n').constData(), stdout);
    std::fflush(stdout);
    emit finished(ok && m_window);
}
