/*
 * Switches the app's window between full screen and its earlier state, and records the
 * orientations the app allows. On Android these are also reduced to one activity constant and
 * handed to the system's main thread.
 */
#include "platform/media/system_ui_service.h"

#if defined(Q_OS_ANDROID)
#include <QCoreApplication>
#include <QJniObject>
#endif

namespace {

#if defined(Q_OS_ANDROID)
// android.content.pm.ActivityInfo.SCREEN_ORIENTATION_* for a set of allowed orientations.
int androidOrientation(const QVariantList &orientations)
{
    // Portrait and inverted portrait together give 1, either landscape alone gives 6; a mix of
    // both, or an empty list, gives -1 and leaves the choice to the system.
    bool portrait = false, landscape = false;
    for (const QVariant &value : orientations) {
        const int orientation = value.toInt();
        portrait |= orientation == Qt::PortraitOrientation || orientation == Qt::InvertedPortraitOrientation;
        landscape |= orientation == Qt::LandscapeOrientation || orientation == Qt::InvertedLandscapeOrientation;
    }
    if (landscape && !portrait)
        return 6; // SENSOR_LANDSCAPE
    if (portrait && !landscape)
        return 1; // PORTRAIT
    return -1;    // UNSPECIFIED
}
#endif

} // namespace

void SystemUiService::setUiMode(UiMode mode, QWindow *window)
{
    if (window) {
        // The state is remembered only on the way into full screen, so asking for Immersive twice
        // does not overwrite it with FullScreen.
        if (mode == Immersive && window->visibility() != QWindow::FullScreen) {
            m_restoreTo = window->visibility();
            window->showFullScreen();
        } else if (mode == EdgeToEdge && window->visibility() == QWindow::FullScreen) {
            window->setVisibility(m_restoreTo == QWindow::FullScreen ? QWindow::Windowed : m_restoreTo);
        }
    }
    // The window is handled above even if the mode is unchanged, since its state can change
    // without this service; the signal is for real changes only.
    if (m_uiMode != mode) {
        m_uiMode = mode;
        emit uiModeChanged();
    }
}

void SystemUiService::setAllowedOrientations(const QVariantList &orientations)
{
    m_allowedOrientations = orientations;
    emit allowedOrientationsChanged();
#if defined(Q_OS_ANDROID)
    QJniObject activity = QNativeInterface::QAndroidApplication::context();
    if (activity.isValid()) {
        const int requested = androidOrientation(orientations);
        // Android wants activity calls on its main thread. The captured QJniObject holds a
        // reference that keeps the activity object valid until then.
        QNativeInterface::QAndroidApplication::runOnAndroidMainThread(
                [activity, requested] { activity.callMethod<void>("setRequestedOrientation", "(I)V", requested); });
    }
#endif
}
