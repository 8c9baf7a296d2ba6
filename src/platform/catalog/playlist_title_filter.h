#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

#include <optional>

// Narrows a read of the playlists, newest change first, to those whose
// folded title holds every word (TitleSearch), at a cost that stays small
// however many playlists the catalog holds.
//
// The trigram index (playlist_search) is quick to ask for a word few titles
// hold, but reading all of a common word's matches, then sorting them, costs
// as much as the catalog is large. So each word is first looked up in the
// index for at most fewMatches titles. When one word has fewer, those
// playlists are the only candidates: they are read by id, each title tested
// for every word, and sorted. When every word is common, the playlists are
// walked in the order shown (the index playlists_by_change), each title
// tested as it comes, so a page ends as soon as it is full; how many match
// in all is then not known.
class PlaylistTitleFilter {
public:
    // Candidates up to this many are read by id and sorted; a word with as
    // many matches leaves the playlists to be walked in order.
    static constexpr int fewMatches = 1000;

    // Looks the words up in the index of db; false, with the reason in why,
    // when that fails.
    bool prepare(const QSqlDatabase &db, const QStringList &words, QString *why);

    // Whether the index named the candidates, so that counting every match
    // is as cheap as reading a page.
    bool narrowed() const { return m_candidates.has_value(); }
    // The playlists each joined with its folded title, for a FROM clause
    // (the columns of playlists keep their names).
    static QString source();
    // The condition on source() that keeps the matches; its values are
    // bound by bindTo(), in the order they appear.
    QString condition() const;
    void bindTo(QSqlQuery &query) const;

private:
    QStringList m_words;
    std::optional<QList<qint64>> m_candidates;
};
