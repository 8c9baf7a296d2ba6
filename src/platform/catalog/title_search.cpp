/*
 * Folds text in one fixed way, so that titles and typed words meet in the same form, and turns a
 * folded word into a GLOB pattern.
 */
#include "platform/catalog/title_search.h"

#include <QRegularExpression>

namespace TitleSearch {

QString folded(const QString &text)
{
    // Decomposing first splits "é" into "e" and a combining mark, which the loop then drops.
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString kept;
    kept.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        switch (c.category()) {
        case QChar::Mark_NonSpacing:
        case QChar::Mark_SpacingCombining:
        case QChar::Mark_Enclosing:
            continue;
        default:
            kept.append(c);
        }
    }
    return kept.toCaseFolded();
}

QStringList words(const QString &typed)
{
    static const QRegularExpression space(QStringLiteral("\\s+"));
    return folded(typed).split(space, Qt::SkipEmptyParts);
}

QString globPattern(const QString &word)
{
    QString pattern = QStringLiteral("*");
    // For the word "a*b" the pattern becomes "*a[*]b*".
    for (const QChar c : word) {
        // GLOB's own characters stand for themselves inside brackets.
        if (c == u'*' || c == u'?' || c == u'[')
            pattern += u'[' + c + u']';
        else
            pattern += c;
    }
    return pattern + u'*';
}

} // namespace TitleSearch
