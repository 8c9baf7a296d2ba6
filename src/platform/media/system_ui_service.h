#pragma once

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QWindow>
#include <QtQml/qqmlregistration.h>

// System UI of the host: full-screen ("immersive") or normal
// ("edge-to-edge") display of the app, and the screen orientations it
// allows. Requests are carried out without waiting. Desktop windows cannot
// lock an orientation, so there the allowed orientations are only recorded;
// on Android they are passed to the activity.
class SystemUiService : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The system UI service is registered with PlatformServices.")

    Q_PROPERTY(UiMode uiMode READ uiMode NOTIFY uiModeChanged)
    Q_PROPERTY(QVariantList allowedOrientations READ allowedOrientations NOTIFY allowedOrientationsChanged)

public:
    enum UiMode { EdgeToEdge, Immersive };
    Q_ENUM(UiMode)

    using QObject::QObject;

    UiMode uiMode() const { return m_uiMode; }
    QVariantList allowedOrientations() const { return m_allowedOrientations; }

    // window: the app's window (the one the request comes from).
    Q_INVOKABLE void setUiMode(UiMode mode, QWindow *window);
    // orientations: Qt::ScreenOrientation values, in order of preference.
    Q_INVOKABLE void setAllowedOrientations(const QVariantList &orientations);

signals:
    void uiModeChanged();
    void allowedOrientationsChanged();

private:
    UiMode m_uiMode = EdgeToEdge;
    QVariantList m_allowedOrientations;
    QWindow::Visibility m_restoreTo = QWindow::Windowed;
};
