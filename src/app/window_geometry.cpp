/*
 * Chooses a screen for the saved window, shrinks the window to it, and then centres it or moves it
 * inside. All of this is done on the rectangle with its frame, and the frame is taken off again
 * only at the end.
 */
#include "app/window_geometry.h"

#include <QtGlobal>

namespace WindowGeometry {

namespace {

qint64 overlapArea(const QRect &a, const QRect &b)
{
    const QRect overlap = a.intersected(b);
    return overlap.isEmpty() ? 0 : qint64(overlap.width()) * overlap.height();
}

} // namespace

QRect fitted(const QRect &saved, const QList<QRect> &screens, const QSize &defaultSize, const QMargins &frame)
{
    const bool hasSaved = saved.isValid();
    if (screens.isEmpty())
        return hasSaved ? saved : QRect(QPoint(0, 0), defaultSize);
    const QRect framed = saved.marginsAdded(frame);

    QRect screen = screens.constFirst();
    // Staying at 0 means no screen shows the saved place: the first screen is kept and the window
    // is centred. On equal areas the earlier screen wins.
    qint64 shown = 0;
    if (hasSaved) {
        for (const QRect &candidate : screens) {
            if (const qint64 area = overlapArea(candidate, framed); area > shown) {
                shown = area;
                screen = candidate;
            }
        }
    }

    const QSize frameSize = (hasSaved ? framed.size() : QRect(QPoint(0, 0), defaultSize).marginsAdded(frame).size())
                                    .boundedTo(screen.size());
    QPoint topLeft;
    if (shown == 0) {
        topLeft = QPoint(screen.x() + (screen.width() - frameSize.width()) / 2,
                         screen.y() + (screen.height() - frameSize.height()) / 2);
    } else {
        // On a screen from x 0, 1920 wide, a framed width of 800 limits x to 0..1120, so 1500
        // becomes 1120. The size was bounded first, so the upper limit is never below the lower
        // one, as qBound requires.
        topLeft = QPoint(qBound(screen.left(), framed.x(), screen.x() + screen.width() - frameSize.width()),
                         qBound(screen.top(), framed.y(), screen.y() + screen.height() - frameSize.height()));
    }
    return QRect(topLeft, frameSize).marginsRemoved(frame);
}

} // namespace WindowGeometry
