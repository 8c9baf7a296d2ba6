#pragma once

#include <QAbstractListModel>
#include <QPointer>
#include <QtQml/qqml.h>
#include <QtQml/qqmlregistration.h>

// QML's tools learn of the item model class it derives from here: Qt 6.4
// declares it to them in no module of its own.
struct AbstractItemModelForeign {
    Q_GADGET
    QML_FOREIGN(QAbstractItemModel)
    QML_ANONYMOUS
};

// A list model's items as rows of `columns` cards, for a ListView to show
// as a grid. Qt 6.4's GridView makes every card anew as it scrolls (it
// keeps none for reuse), while a ListView hands the rows that scroll out
// to the ones that scroll in, so a screen of cards is rebound, not made.
//
// Each row has one role, "cards": a list of the row's cards (fewer in the
// last row), each an object with the source's roles by name and "index",
// the card's row in the source. Every change of the source comes out as
// the rows it touches changing, and rows added or taken at the end.
class CardRowsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QAbstractItemModel *sourceModel READ sourceModel WRITE setSourceModel NOTIFY sourceModelChanged)
    // At least 1.
    Q_PROPERTY(int columns READ columns WRITE setColumns NOTIFY columnsChanged)
    // The source's rows: the number of cards.
    Q_PROPERTY(int cardCount READ cardCount NOTIFY cardCountChanged)

public:
    enum Role { CardsRole = Qt::UserRole + 1 };

    explicit CardRowsModel(QObject *parent = nullptr);

    QAbstractItemModel *sourceModel() const { return m_source; }
    void setSourceModel(QAbstractItemModel *source);
    int columns() const { return m_columns; }
    void setColumns(int columns);
    int cardCount() const { return m_cards; }

    // The row that holds the card at a source row.
    Q_INVOKABLE int rowOfCard(int card) const { return card / m_columns; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

signals:
    void sourceModelChanged();
    void columnsChanged();
    void cardCountChanged();

private:
    int rowsFor(int cards) const { return (cards + m_columns - 1) / m_columns; }
    int sourceCount() const;
    // The source's cards from `first` on changed, and may now be more or
    // fewer: rows added or taken at the end, the others from first's row on
    // told to change.
    void cardsChangedFrom(int first);
    void cardsChanged(int first, int last);
    // Ends a reset begun by the caller, taking the source's count and roles.
    void endReset();

    QPointer<QAbstractItemModel> m_source;
    int m_columns = 1;
    // The cards the rows stand for: the source's count as last told.
    int m_cards = 0;
    QHash<int, QByteArray> m_sourceRoles;
};
