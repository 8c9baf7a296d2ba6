#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

// The tab every main shell shows: 0 for Home, 1 for Playlist. One value for
// the whole process, 0 at start, never stored. Shells read it when they lay
// themselves out; writing it does not make them do so.
class TabSelection : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(int selectedTabIndex READ selectedTabIndex WRITE setSelectedTabIndex NOTIFY selectedTabIndexChanged)

public:
    static constexpr int home = 0;
    static constexpr int playlist = 1;

    static TabSelection *create(QQmlEngine *, QJSEngine *);
    static TabSelection &instance();

    int selectedTabIndex() const { return m_selectedTabIndex; }
    // Only 0 and 1 are taken; anything else is ignored with a warning.
    void setSelectedTabIndex(int index);

signals:
    void selectedTabIndexChanged();

private:
    TabSelection() = default;

    int m_selectedTabIndex = home;
};
