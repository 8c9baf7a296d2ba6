/*
 * Presents a flat source model as rows of cards by translating the source's signals into its own.
 * Row counts come from m_cards, the count views were last told, and not from the source, which may
 * already have moved on. Insertions and removals go through cardsChangedFrom(), moves and data
 * changes through cardsChanged(), and resets end in endReset().
 */
#include "view/card_rows_model.h"

#include <QVariantList>
#include <QVariantMap>

#include <algorithm>

CardRowsModel::CardRowsModel(QObject *parent) : QAbstractListModel(parent) { }

void CardRowsModel::setSourceModel(QAbstractItemModel *source)
{
    if (source == m_source)
        return;
    beginResetModel();
    // Otherwise the old source's signals would go on changing rows that now stand for the new one.
    if (m_source)
        m_source->disconnect(this);
    m_source = source;
    if (source) {
        connect(source, &QAbstractItemModel::rowsInserted, this,
                [this](const QModelIndex &, int first, int) { cardsChangedFrom(first); });
        connect(source, &QAbstractItemModel::rowsRemoved, this,
                [this](const QModelIndex &, int first, int) { cardsChangedFrom(first); });
        // The count stays, so only the cards between the two places change. Moving cards 2 to 3
        // before row 6 touches 2 to 5; moving 5 to 6 before row 1 touches 1 to 6.
        connect(source, &QAbstractItemModel::rowsMoved, this,
                [this](const QModelIndex &, int start, int end, const QModelIndex &, int row) {
                    // row is where they went before, as the source stood.
                    cardsChanged(std::min(start, row), row > end ? row - 1 : end);
                });
        connect(source, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
                    cardsChanged(topLeft.row(), bottomRight.row());
                });
        // The signal does not say which rows went where, so every row is told to change.
        connect(source, &QAbstractItemModel::layoutChanged, this, [this] { cardsChangedFrom(0); });
        // Views must hear of the reset before the source drops its rows; modelReset closes it.
        connect(source, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
        connect(source, &QAbstractItemModel::modelReset, this, &CardRowsModel::endReset);
        // By then m_source is null: the rows go with it.
        connect(source, &QObject::destroyed, this, [this] {
            beginResetModel();
            endReset();
        });
    }
    endReset();
    emit sourceModelChanged();
}

void CardRowsModel::setColumns(int columns)
{
    // rowOfCard() and rowsFor() divide by the column count, so it must not reach 0.
    columns = std::max(1, columns);
    if (columns == m_columns)
        return;
    beginResetModel();
    m_columns = columns;
    endResetModel();
    emit columnsChanged();
}

int CardRowsModel::sourceCount() const
{
    return m_source ? m_source->rowCount() : 0;
}

void CardRowsModel::cardsChangedFrom(int first)
{
    const int before = m_cards;
    const int after = sourceCount();
    // With 3 columns, going from 7 to 10 cards makes 3 rows into 4: row 3 is inserted, and the
    // rows from the first changed card's up to row 2 are told to change.
    const int rowsBefore = rowsFor(before);
    const int rowsAfter = rowsFor(after);
    if (rowsAfter > rowsBefore) {
        beginInsertRows({}, rowsBefore, rowsAfter - 1);
        // Set between begin and end, so that rowCount() changes exactly when views expect it.
        m_cards = after;
        endInsertRows();
    } else if (rowsAfter < rowsBefore) {
        beginRemoveRows({}, rowsAfter, rowsBefore - 1);
        m_cards = after;
        endRemoveRows();
    } else {
        m_cards = after;
    }
    // The rows that stayed, from the first changed card's on, now hold
    // other cards (or, the last one, more or fewer).
    const int firstRow = rowOfCard(std::max(0, first));
    // Rows just inserted are left out, as views read them anyway. Appending to 6 cards in 3
    // columns gives firstRow 2 and lastRow 1, so nothing is emitted.
    const int lastRow = std::min(rowsBefore, rowsAfter) - 1;
    if (firstRow <= lastRow)
        emit dataChanged(index(firstRow), index(lastRow), {CardsRole});
    if (m_cards != before)
        emit cardCountChanged();
}

void CardRowsModel::cardsChanged(int first, int last)
{
    // With no cards lastRow is -1 and nothing is emitted.
    const int lastRow = std::min(rowOfCard(std::max(0, last)), rowCount() - 1);
    const int firstRow = rowOfCard(std::max(0, first));
    if (firstRow <= lastRow)
        emit dataChanged(index(firstRow), index(lastRow), {CardsRole});
}

void CardRowsModel::endReset()
{
    const int before = m_cards;
    m_cards = sourceCount();
    // The role names are cached here alone, so data() relies on them staying the same between
    // resets.
    m_sourceRoles = m_source ? m_source->roleNames() : QHash<int, QByteArray>();
    endResetModel();
    if (m_cards != before)
        emit cardCountChanged();
}

int CardRowsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : rowsFor(m_cards);
}

QVariant CardRowsModel::data(const QModelIndex &index, int role) const
{
    if (role != CardsRole || !checkIndex(index, CheckIndexOption::IndexIsValid) || !m_source)
        return {};
    const int first = index.row() * m_columns;
    // The last row may be short: for 7 cards in 3 columns, row 2 runs from 6 to 7, one card. The
    // source's own count also limits it, in case the source has shrunk before m_cards follows.
    const int end = std::min(first + m_columns, std::min(m_cards, sourceCount()));
    QVariantList cards;
    cards.reserve(end - first);
    for (int card = first; card < end; ++card) {
        const QModelIndex at = m_source->index(card, 0);
        QVariantMap values;
        for (auto role = m_sourceRoles.cbegin(); role != m_sourceRoles.cend(); ++role)
            values.insert(QString::fromUtf8(role.value()), m_source->data(at, role.key()));
        // Inserted last, so it replaces a source role also named "index".
        values.insert(QStringLiteral("index"), card);
        cards.append(values);
    }
    return cards;
}

QHash<int, QByteArray> CardRowsModel::roleNames() const
{
    return {{CardsRole, QByteArrayLiteral("cards")}};
}

bool CardRowsModel::canFetchMore(const QModelIndex &parent) const
{
    // Paging is left to the source; the cards it fetches come back through rowsInserted.
    return !parent.isValid() && m_source && m_source->canFetchMore({});
}

void CardRowsModel::fetchMore(const QModelIndex &parent)
{
    if (!parent.isValid() && m_source)
        m_source->fetchMore({});
}
