/*
 * Keeps the selected tab in one static object shared by C++ and QML; the signal goes out only when
 * a valid index differs from the current one.
 */
#include "view/tab_selection.h"

#include <QJSEngine>

TabSelection &TabSelection::instance()
{
    static TabSelection selection;
    return selection;
}

TabSelection *TabSelection::create(QQmlEngine *, QJSEngine *)
{
    // Keeps the QML engine from deleting the static object.
    QJSEngine::setObjectOwnership(&instance(), QJSEngine::CppOwnership);
    return &instance();
}

void TabSelection::setSelectedTabIndex(int index)
{
    if (index != home && index != playlist) {
        qWarning("Ignoring tab index %d: there are only the tabs 0 and 1.", index);
        return;
    }
    if (index == m_selectedTabIndex)
        return;
    m_selectedTabIndex = index;
    emit selectedTabIndexChanged();
}
