#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>

// A list model that loads its rows a page at a time from an asynchronous
// source, as a view scrolls (canFetchMore/fetchMore), and loads them all
// again on reload() after a change. Each row is one value per role, in the
// order of the role names given.
class PagedListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Paged lists come from the catalog service.")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY countChanged)

public:
    using Row = QVariantList;
    using Deliver = std::function<void(const QList<Row> &rows, qint64 total)>;
    // Asks for count rows from offset; deliver is called later on this
    // object's thread, with a total of -1 when the source failed. A source
    // that does not count every row (it would cost more than the page) may
    // tell a total one past the rows it gave while more follow.
    using Source = std::function<void(qint64 offset, int count, Deliver deliver)>;

    PagedListModel(const QList<QByteArray> &roleNames, Source source, int pageSize, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

    int count() const { return int(m_rows.size()); }
    // True once the first page has arrived.
    bool loaded() const { return m_loaded; }
    // A row's values by role name, for QML.
    Q_INVOKABLE QVariantMap get(int row) const;

    // Loads the rows shown so far (at least a page) again.
    void reload();
    // Loads the first page again in place of every row: what was shown is
    // another list now (narrowed by other words).
    void restart();
    // The row whose value of role is value, or -1.
    int rowWhere(const QByteArray &role, const QVariant &value) const;
    // Shows row from at to until the next load, as a change under way will leave it.
    bool moveRow(int from, int to);
    // Loads every row the source holds, as many pages at once as are
    // missing; allFetched tells when they are here (at once when they
    // already are), complete false when the source failed on the way.
    Q_INVOKABLE void fetchAll();

signals:
    void countChanged();
    void allFetched(bool complete);

private:
    void request(qint64 offset, int count, bool replace);
    void replaceRows(const QList<Row> &rows);
    void appendRows(const QList<Row> &rows);
    void fetchRest();

    QList<QByteArray> m_roleNames;
    Source m_source;
    int m_pageSize;
    QList<Row> m_rows;
    qint64 m_total = -1;
    bool m_loaded = false;
    bool m_fetching = false;
    bool m_fetchingAll = false;
    quint64 m_generation = 0; // answers to older requests are dropped
};
