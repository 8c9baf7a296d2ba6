#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

class QAbstractItemModel;
class QQuickItem;
class QQuickWindow;

// Scrolls a list or grid view from its start to its end, a view's height a
// frame, and keeps every frame the window makes meanwhile, each from the
// scroll step that asked for it to its swap. At the end of the rows loaded
// so far it waits for the view to load the next page, until all rows are
// there.
// Prints one JSON object on standard output (what the benchmark reads) and
// finishes.
class ScrollMeasurement : public QObject {
    Q_OBJECT

public:
    // rows: how many the view shows once all are loaded (a grid's cards).
    ScrollMeasurement(QQuickWindow &window, QQuickItem &list, qint64 rows);

    void start();

    static constexpr int timeoutMs = 300000; // ten thousand rows on a software rasteriser

signals:
    void finished(bool ok);

private:
    void step();
    void rowsArrived();
    void report(bool ok);
    // What the view shows once all is loaded: its rows, or a grid's cards.
    qint64 shownItems() const;

    QPointer<QQuickWindow> m_window;
    QPointer<QQuickItem> m_list;
    QPointer<QAbstractItemModel> m_model;
    qint64 m_rows;
    QElapsedTimer m_wall;
    QTimer m_timeout;
    int m_steps = 0;
    // At the end of the rows loaded, until the view's next page comes.
    bool m_waitingForRows = false;
    bool m_done = false;
};
