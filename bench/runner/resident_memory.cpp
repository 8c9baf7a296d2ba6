/*
 * Takes the figure from the process's status file under /proc, read anew on each call.
 */
#include "resident_memory.h"

#include <QFile>
#include <QRegularExpression>
#include <QString>

std::optional<double> residentKbOf(qint64 pid)
{
    QFile status(u"/proc/%1/status"_qs.arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Without the multiline option, ^ would match only at the start of the whole text.
    static const QRegularExpression vmRss(u"^VmRSS:\\s+(\\d+) kB"_qs, QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = vmRss.match(QString::fromLatin1(status.readAll()));
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toDouble();
}
