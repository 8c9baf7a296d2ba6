/*
 * Checks the model that groups a flat source model into rows of several cards. A string list
 * serves as the source for inserts, removals, moves and edits: the case sets the columns and the
 * source, attaches spies, changes the source, then compares both the contents and the signals. Two
 * further cases cover resets, by a new width or a source that is deleted, and the passing on of
 * fetch requests to a paged source whose answers the test holds back and delivers by hand.
 */
#include "platform/catalog/paged_list_model.h"
#include "view/card_rows_model.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QStringListModel>
#include <QTest>

#include <functional>
#include <utility>

// The rows a grid shows as a list: every card of the source lands in the
// right row and place whatever the source does, and the view is told of
// exactly the rows that changed, came or went.
class TestCardRowsModel : public QObject {
    Q_OBJECT

private:
    // The parent owns the model. The cases delete it themselves at their end, and the parent
    // covers an early return by a failed check.
    static QStringListModel *titles(int count, QObject *parent)
    {
        QStringList all;
        for (int i = 0; i < count; ++i)
            all.append(QStringLiteral("v%1").arg(i));
        return new QStringListModel(all, parent);
    }

    // Every row holds the source's cards in order, each with its index.
    static void verifyRowsMatch(const CardRowsModel &rows, const QAbstractItemModel &source)
    {
        // A failed check in here returns from this helper only: the failure is recorded, but the
        // calling case goes on.
        const int columns = rows.columns();
        QCOMPARE(rows.cardCount(), source.rowCount());
        // Rounds up, so that a last row which is not full counts: 5 cards in 3 columns give (5 +
        // 2) / 3 = 2 rows.
        QCOMPARE(rows.rowCount(), (source.rowCount() + columns - 1) / columns);
        for (int row = 0; row < rows.rowCount(); ++row) {
            const QVariantList cards = rows.data(rows.index(row), CardRowsModel::CardsRole).toList();
            // The last row holds just what is left, without padding: for 5 cards in 3 columns, 5 -
            // 3 = 2.
            QCOMPARE(cards.size(), std::min(columns, source.rowCount() - row * columns));
            for (int column = 0; column < cards.size(); ++column) {
                const QVariantMap card = cards.at(column).toMap();
                const int at = row * columns + column;
                QCOMPARE(card.value(QStringLiteral("index")).toInt(), at);
                // A card is a map keyed by the source's role names, and a string list keeps its
                // text under "display".
                QCOMPARE(card.value(QStringLiteral("display")), source.index(at, 0).data());
            }
        }
    }

    // The first and last row of each signal of a kind, in order.
    static QList<QPair<int, int>> spans(const QSignalSpy &spy, int firstArgument)
    {
        // firstArgument is where the row numbers start among the signal's arguments, which also
        // tells the two shapes apart: 0 for dataChanged, 1 for rows that came or went.
        QList<QPair<int, int>> found;
        for (const QList<QVariant> &signal : spy) {
            if (firstArgument == 0) // dataChanged(topLeft, bottomRight)
                found.append({signal.at(0).toModelIndex().row(), signal.at(1).toModelIndex().row()});
            else // rowsInserted / rowsRemoved (parent, first, last)
                found.append({signal.at(1).toInt(), signal.at(2).toInt()});
        }
        return found;
    }

private slots:
    void changesOfTheSourceReachTheRowsTheyTouch_data()
    {
        using Change = std::function<void(QStringListModel &)>;
        using Spans = QList<QPair<int, int>>;
        // The expected spans count rows of cards, not cards. In the first case 5 cards become 8,
        // which fills row 1 and adds row 2.
        QTest::addColumn<int>("count");
        QTest::addColumn<Change>("change");
        QTest::addColumn<Spans>("changed");
        QTest::addColumn<Spans>("inserted");
        QTest::addColumn<Spans>("removed");
        // Three columns throughout: 5 cards are a full row and one of two.
        QTest::newRow("a page fills the last row and adds one")
                << 5 << Change([](QStringListModel &m) { m.insertRows(5, 3); }) << Spans {{1, 1}} << Spans {{2, 2}}
                << Spans {};
        QTest::newRow("a card at the start shifts every row")
                << 5 << Change([](QStringListModel &m) { m.insertRow(0); }) << Spans {{0, 1}} << Spans {} << Spans {};
        // Cards 0 to 2 stay where they are, so row 0 must not be reported; 7 cards need a third
        // row.
        QTest::newRow("a card past a full row adds a row") << 6 << Change([](QStringListModel &m) { m.insertRow(3); })
                                                           << Spans {{1, 1}} << Spans {{2, 2}} << Spans {};
        // Card 3 was alone in row 1. Row 0 is untouched and gets no signal.
        QTest::newRow("the last card of a row of one takes the row")
                << 4 << Change([](QStringListModel &m) { m.removeRow(3); }) << Spans {} << Spans {} << Spans {{1, 1}};
        // Three cards remain: they fill row 0 with new contents, and row 1 goes.
        QTest::newRow("two cards at the start") << 5 << Change([](QStringListModel &m) { m.removeRows(0, 2); })
                                                << Spans {{0, 0}} << Spans {} << Spans {{1, 1}};
        // Destination 5 is the place after the last card, so all five cards shift and both rows
        // change.
        QTest::newRow("a card moved to the end") << 5 << Change([](QStringListModel &m) { m.moveRow({}, 0, {}, 5); })
                                                 << Spans {{0, 1}} << Spans {} << Spans {};
        // Cards 3 to 5 trade places inside row 1, so row 0 is not reported.
        QTest::newRow("a card moved within its row")
                << 6 << Change([](QStringListModel &m) { m.moveRow({}, 5, {}, 3); }) << Spans {{1, 1}} << Spans {}
                << Spans {};
        QTest::newRow("a title changed") << 5
                                         << Change([](QStringListModel &m) { m.setData(m.index(4), u"renamed"_qs); })
                                         << Spans {{1, 1}} << Spans {} << Spans {};
    }

    void changesOfTheSourceReachTheRowsTheyTouch()
    {
        using Spans = QList<QPair<int, int>>;
        QFETCH(int, count);
        QFETCH(std::function<void(QStringListModel &)>, change);
        QFETCH(Spans, changed);
        QFETCH(Spans, inserted);
        QFETCH(Spans, removed);
        QStringListModel *source = titles(count, this);
        CardRowsModel rows;
        rows.setColumns(3);
        rows.setSourceModel(source);
        // Checks the model's own consistency as its signals arrive and turns a breach into a test
        // failure.
        QAbstractItemModelTester tester(&rows, QAbstractItemModelTester::FailureReportingMode::QtTest);
        verifyRowsMatch(rows, *source);
        // The spies are attached after the setup, so they record only what the change causes.
        QSignalSpy dataChanged(&rows, &QAbstractItemModel::dataChanged);
        QSignalSpy rowsInserted(&rows, &QAbstractItemModel::rowsInserted);
        QSignalSpy rowsRemoved(&rows, &QAbstractItemModel::rowsRemoved);

        change(*source);

        verifyRowsMatch(rows, *source);
        // Right contents are not enough: a view learns from these signals which rows to refresh,
        // add or drop.
        QCOMPARE(spans(dataChanged, 0), changed);
        QCOMPARE(spans(rowsInserted, 1), inserted);
        QCOMPARE(spans(rowsRemoved, 1), removed);
        delete source;
    }

    // Another width lays the same cards out again; a source that goes
    // leaves no rows behind.
    void columnsAndSourceResetTheRows()
    {
        QStringListModel *source = titles(7, this);
        CardRowsModel rows;
        QAbstractItemModelTester tester(&rows, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(rows.rowCount(), 0);
        rows.setSourceModel(source);
        QCOMPARE(rows.columns(), 1);
        verifyRowsMatch(rows, *source);
        QSignalSpy reset(&rows, &QAbstractItemModel::modelReset);
        // 7 cards go from seven rows to two. That is told as a single reset and not as a series of
        // row changes.
        rows.setColumns(4);
        QCOMPARE(reset.size(), 1);
        verifyRowsMatch(rows, *source);
        // 0 is raised to 1, since the row count is a division by the columns.
        rows.setColumns(0);
        QCOMPARE(rows.columns(), 1);
        source->setStringList({});
        verifyRowsMatch(rows, *source);
        // Watched only from here on, with the source already empty, so deleting it changes no
        // count.
        QSignalSpy count(&rows, &CardRowsModel::cardCountChanged);
        delete source;
        QCOMPARE(rows.rowCount(), 0);
        QCOMPARE(count.size(), 0); // it was 0 already
    }

    // The view's asking for more reaches a paged source, and its pages come
    // as rows at the end.
    void fetchingMoreLoadsTheSourcesNextPage()
    {
        // Both are declared before the source, because its loader holds references to them.
        QList<std::pair<qint64, int>> asked;
        PagedListModel::Deliver pending;
        PagedListModel source(
                {"title"},
                [&](qint64 offset, int count, PagedListModel::Deliver deliver) {
                    // Only notes the request and keeps the callback, so the case decides when the
                    // page arrives.
                    asked.append({offset, count});
                    pending = std::move(deliver);
                },
                4);
        CardRowsModel rows;
        rows.setColumns(3);
        rows.setSourceModel(&source);
        const auto deliver = [&](const QList<PagedListModel::Row> &rows, qint64 total) {
            // The slot is emptied before the call, so a request made during the delivery would be
            // kept and not wiped afterwards.
            std::exchange(pending, {})(rows, total);
        };
        const auto page = [](int first, int n) {
            QList<PagedListModel::Row> found;
            for (int i = first; i < first + n; ++i)
                found.append({QStringLiteral("t%1").arg(i)});
            return found;
        };
        QVERIFY(rows.canFetchMore({}));
        rows.fetchMore({});
        QCOMPARE(asked.size(), 1);
        deliver(page(0, 4), 6);
        // 4 of 6 cards make a row of three and a row of one.
        QCOMPARE(rows.rowCount(), 2);
        QVERIFY(rows.canFetchMore({}));
        rows.fetchMore({});
        QCOMPARE(asked.last().first, 4);
        // Fills row 1 from one card to three, so the row count stays at 2 while the card count
        // grows.
        deliver(page(4, 2), 6);
        QCOMPARE(rows.cardCount(), 6);
        QCOMPARE(rows.rowCount(), 2);
        QVERIFY(!rows.canFetchMore({}));
        const QVariantList last = rows.data(rows.index(1), CardRowsModel::CardsRole).toList();
        QCOMPARE(last.size(), 3);
        QCOMPARE(last.at(2).toMap().value(u"title"_qs).toString(), u"t5"_qs);
    }
};

// A core application is enough, as the model is checked without a view.
QTEST_GUILESS_MAIN(TestCardRowsModel)
#include "tst_card_rows_model.moc"
