/*
 * Writes one info line about the shown root window; the category's threshold is warning, so by
 * default nothing is printed.
 */
#include "app/startup_report.h"

#include <QLocale>
#include <QQuickStyle>
#include <QQuickWindow>

Q_LOGGING_CATEGORY(lcStartup, "quorvell.startup", QtWarningMsg)

void reportRootLook(const QQuickWindow &window)
{
    qCInfo(lcStartup, "root shown: style %s, locale %s, window colour %s", qUtf8Printable(QQuickStyle::name()),
           qUtf8Printable(QLocale().name()), qUtf8Printable(window.color().name()));
}
