#pragma once

#include <QString>
#include <QStringList>

// How playlist titles are found by the words people type: every word must
// appear somewhere in the title, ignoring case and accents ("matinee"
// finds "Matinées"). The local catalog keeps each title folded this way in
// a trigram index (SQLite's own unaccenting arrived only in 3.45).
namespace TitleSearch {

// The text decomposed (NFKD), without its combining marks, case-folded.
QString folded(const QString &text);

// The folded words of what was typed; none for blank text.
QStringList words(const QString &typed);

// A GLOB pattern that matches a folded title containing word.
QString globPattern(const QString &word);

} // namespace TitleSearch
