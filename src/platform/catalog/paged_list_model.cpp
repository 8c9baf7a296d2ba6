#include "platform/catalog/paged_list_model.h"

#include <QPointer>

#include <algorithm>
#include <limits>
#include <utility>

PagedListModel::PagedListModel(const QList<QByteArray> &roleNames, Source source, int pageSize, QObject *parent)
    : QAbstractListModel(parent), m_roleNames(roleNames), m_source(std::move(source)), m_pageSize(pageSize)
{
}

int PagedListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant PagedListModel::data(const QModelIndex &index, int role) const
{
    // Roles count up from Qt::UserRole in the order of m_roleNames, so Qt::UserRole + 2 reads
    // value 2 of a row, while Qt::DisplayRole gives a negative column and an empty QVariant.
    const int column = role - Qt::UserRole;
    if (!index.isValid() || index.row() >= m_rows.size() || column < 0 || column >= m_roleNames.size())
        return {};
    return m_rows.at(index.row()).value(column);
}

QHash<int, QByteArray> PagedListModel::roleNames() const
{
    QHash<int, QByteArray> names;
    for (int i = 0; i < m_roleNames.size(); ++i)
        names.insert(Qt::UserRole + i, m_roleNames.at(i));
    return names;
}

QVariantMap PagedListModel::get(int row) const
{
    QVariantMap values;
    if (row < 0 || row >= m_rows.size())
        return values;
    for (int i = 0; i < m_roleNames.size(); ++i)
        values.insert(QString::fromLatin1(m_roleNames.at(i)), m_rows.at(row).value(i));
    return values;
}

bool PagedListModel::canFetchMore(const QModelIndex &parent) const
{
    // m_total stays -1 until an answer succeeds, so an empty list can still ask for its first
    // page.
    return !parent.isValid() && !m_fetching && (m_total < 0 || m_rows.size() < m_total);
}

void PagedListModel::fetchMore(const QModelIndex &parent)
{
    if (canFetchMore(parent))
        request(m_rows.size(), m_pageSize, false);
}

void PagedListModel::reload()
{
    // A page still on its way is dropped with its generation: ask for it too.
    const qsizetype wanted = m_rows.size() + (m_fetching ? m_pageSize : 0);
    // With a page size of 50, 100 rows shown and a page pending, this asks for 150 rows; an empty,
    // idle list asks for 50.
    request(0, int(std::max<qsizetype>(wanted, m_pageSize)), true);
}

void PagedListModel::restart()
{
    request(0, m_pageSize, true);
}

void PagedListModel::request(qint64 offset, int count, bool replace)
{
    m_fetching = true;
    const quint64 generation = ++m_generation;
    QPointer<PagedListModel> self(this);
    m_source(offset, count, [self, generation, replace](const QList<Row> &rows, qint64 total) {
        if (!self || generation != self->m_generation)
            return;
        self->m_fetching = false;
        if (total < 0) {
            // The source failed; the rows stay, and a later fetch may ask again.
            if (std::exchange(self->m_fetchingAll, false))
                emit self->allFetched(false);
            return;
        }
        self->m_total = total;
        const bool firstPage = !self->m_loaded;
        self->m_loaded = true;
        if (replace)
            self->replaceRows(rows);
        else
            self->appendRows(rows);
        if (replace || firstPage || !rows.isEmpty())
            emit self->countChanged();
        if (self->m_fetchingAll)
            self->fetchRest();
    });
}

void PagedListModel::replaceRows(const QList<Row> &rows)
{
    // Row by row rather than a reset: the view keeps the rows it made and
    // only binds them to their new values; making them all again costs more
    // than reading the page.
    const qsizetype kept = std::min(rows.size(), m_rows.size());
    if (m_rows.size() > kept) {
        beginRemoveRows({}, int(kept), int(m_rows.size()) - 1);
        m_rows.resize(kept);
        endRemoveRows();
    }
    if (kept > 0) {
        std::copy(rows.cbegin(), rows.cbegin() + kept, m_rows.begin());
        emit dataChanged(index(0), index(int(kept) - 1));
    }
    appendRows(rows.mid(kept));
}

void PagedListModel::appendRows(const QList<Row> &rows)
{
    if (rows.isEmpty())
        return;
    const int first = int(m_rows.size());
    beginInsertRows({}, first, first + int(rows.size()) - 1);
    m_rows += rows;
    endInsertRows();
}

void PagedListModel::fetchAll()
{
    m_fetchingAll = true;
    // A page on its way carries on with the rest when it arrives.
    if (!m_fetching)
        fetchRest();
}

void PagedListModel::fetchRest()
{
    if (!canFetchMore({})) {
        m_fetchingAll = false;
        emit allFetched(true);
        return;
    }
    // A source that does not count says one more than it gave: then a page at a time.
    const qint64 missing = m_total < 0 ? m_pageSize : m_total - m_rows.size();
    request(m_rows.size(), int(std::clamp<qint64>(missing, m_pageSize, std::numeric_limits<int>::max())), false);
}

int PagedListModel::rowWhere(const QByteArray &role, const QVariant &value) const
{
    const qsizetype column = m_roleNames.indexOf(role);
    if (column < 0)
        return -1;
    for (qsizetype row = 0; row < m_rows.size(); ++row) {
        if (m_rows.at(row).value(column) == value)
            return int(row);
    }
    return -1;
}

bool PagedListModel::moveRow(int from, int to)
{
    if (from < 0 || to < 0 || from >= m_rows.size() || to >= m_rows.size() || from == to)
        return false;
    // beginMoveRows names the row the moved one goes before, as it stands now.
    beginMoveRows({}, from, from, {}, to > from ? to + 1 : to);
    m_rows.move(from, to);
    endMoveRows();
    return true;
}
