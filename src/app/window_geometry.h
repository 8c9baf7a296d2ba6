#pragma once

#include <QList>
#include <QMargins>
#include <QRect>
#include <QSize>

namespace WindowGeometry {

// Where the root window opens, given the place it was left in last time
// (invalid when there is none), the available area of each screen there is
// now (the primary one first) and the size it opens at the first time.
// The window goes back onto the screen that shows most of its saved place,
// or onto the primary screen when that screen is gone; it is shrunk to fit
// that screen's available area and moved in just enough to be whole on it.
// A first start is centred on the primary screen. Rectangles are the
// window's contents; `frame` is the title bar and border the window system
// draws around them (as they were last time), which must fit too.
QRect fitted(const QRect &saved, const QList<QRect> &screens, const QSize &defaultSize, const QMargins &frame = {});

} // namespace WindowGeometry
