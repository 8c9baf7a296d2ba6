#include "platform/catalog/paged_list_model.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

// The paged model over a source the test answers by hand, one request at a
// time, so that every order of answers can be played.
class TestPagedListModel : public QObject {
    Q_OBJECT

private:
    struct Request {
        qint64 offset;
        int count;
        PagedListModel::Deliver deliver;
    };
    QList<Request> m_requests;
    qint64 m_total = 0;
    // The first row's value: other values stand for other rows.
    qint64 m_first = 0;
    // Whether the source tells the whole total, or only that more rows
    // follow (one past those given), as a search of many rows does.
    bool m_counted = true;

    std::unique_ptr<PagedListModel> makeModel()
    {
        return std::make_unique<PagedListModel>(
                QList<QByteArray> {"id"},
                [this](qint64 offset, int count, PagedListModel::Deliver deliver) {
                    m_requests.append({offset, count, std::move(deliver)});
                },
                10);
    }

    // Answers the oldest request with rows numbered from its offset.
    void answer(bool ok = true)
    {
        const Request request = m_requests.takeFirst();
        QList<PagedListModel::Row> rows;
        for (qint64 i = request.offset; ok && i < std::min(m_total, request.offset + request.count); ++i)
            rows.append(PagedListModel::Row {m_first + i});
        const qint64 end = request.offset + rows.size();
        const qint64 told = m_counted ? m_total : end + (end < m_total ? 1 : 0);
        request.deliver(rows, ok ? told : -1);
    }

private slots:
    void init()
    {
        m_requests.clear();
        m_total = 25;
        m_first = 0;
        m_counted = true;
    }

    // Totals around the page size of 10: the last row is fetched however
    // the total falls, and nothing is asked for past it.
    void loadsPageByPageUntilTheEnd_data()
    {
        QTest::addColumn<qint64>("total");
        QTest::addColumn<bool>("counted");
        for (const bool counted : {true, false}) {
            const char *told = counted ? "counted" : "more follow";
            QTest::addRow("empty, %s", told) << qint64(0) << counted;
            QTest::addRow("one row, %s", told) << qint64(1) << counted;
            QTest::addRow("one page, %s", told) << qint64(10) << counted;
            QTest::addRow("one page and one row, %s", told) << qint64(11) << counted;
            QTest::addRow("several pages, %s", told) << qint64(25) << counted;
        }
    }

    void loadsPageByPageUntilTheEnd()
    {
        QFETCH(qint64, total);
        QFETCH(bool, counted);
        m_total = total;
        m_counted = counted;
        auto model = makeModel();
        QVERIFY(model->canFetchMore({}));
        model->fetchMore({});
        model->fetchMore({}); // a second ask while one is on its way adds nothing
        QCOMPARE(m_requests.size(), 1);
        answer();
        int pages = 1;
        while (model->canFetchMore({})) {
            QVERIFY2(pages <= total / 10, "asked for a page past the end");
            model->fetchMore({});
            answer();
            ++pages;
        }
        QCOMPARE(pages, std::max<qint64>(1, (total + 9) / 10));
        QCOMPARE(model->rowCount(), total);
        if (total > 0)
            QCOMPARE(model->get(int(total) - 1).value(u"id"_qs).toLongLong(), total - 1);
    }

    void aFailedPageCanBeAskedForAgain()
    {
        auto model = makeModel();
        model->fetchMore({});
        answer(false);
        QCOMPARE(model->rowCount(), 0);
        QVERIFY(model->canFetchMore({}));
        model->fetchMore({});
        answer();
        QCOMPARE(model->rowCount(), 10);
    }

    // Other words give other rows in place of those shown, fewer, as many
    // or more: the model ends holding exactly them, without a reset (the
    // view keeps the rows it made and binds them to the new values), and
    // tells every change on the way.
    void restartReplacesTheRowsInPlace_data()
    {
        QTest::addColumn<qint64>("totalBefore");
        QTest::addColumn<qint64>("totalAfter");
        QTest::newRow("fewer") << qint64(20) << qint64(3);
        QTest::newRow("a page, fewer than shown") << qint64(20) << qint64(25);
        QTest::newRow("as many") << qint64(10) << qint64(10);
        QTest::newRow("more") << qint64(4) << qint64(25);
        QTest::newRow("none any more") << qint64(20) << qint64(0);
        QTest::newRow("none before") << qint64(0) << qint64(7);
    }

    void restartReplacesTheRowsInPlace()
    {
        QFETCH(qint64, totalBefore);
        QFETCH(qint64, totalAfter);
        m_total = totalBefore;
        auto model = makeModel();
        while (model->canFetchMore({})) {
            model->fetchMore({});
            answer();
        }
        QCOMPARE(model->rowCount(), totalBefore);
        // Checks that every change is told consistently (it fetches nothing more: all rows are here).
        const QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy reset(model.get(), &QAbstractItemModel::modelReset);
        QSignalSpy changed(model.get(), &QAbstractItemModel::dataChanged);
        m_total = totalAfter;
        m_first = 100;
        model->restart();
        answer();
        const qint64 shown = std::min<qint64>(totalAfter, 10);
        QCOMPARE(model->rowCount(), shown);
        for (int row = 0; row < shown; ++row)
            QCOMPARE(model->get(row).value(u"id"_qs).toLongLong(), 100 + row);
        QCOMPARE(reset.size(), 0);
        const qint64 kept = std::min(totalBefore, shown);
        QCOMPARE(changed.size(), kept > 0 ? 1 : 0);
        if (kept > 0)
            QCOMPARE(changed.first().at(1).toModelIndex().row(), kept - 1);
    }

    // A change reloads while the next page is on its way: the reload asks
    // for that page too, and the late answer to the old request is dropped.
    void aReloadOvertakingAPageKeepsIt()
    {
        auto model = makeModel();
        model->fetchMore({});
        answer();
        model->fetchMore({}); // rows 10..19 on their way
        model->reload();
        QCOMPARE(m_requests.size(), 2);
        QCOMPARE(m_requests.last().count, 20);
        answer(); // the overtaken page: dropped
        QCOMPARE(model->rowCount(), 10);
        answer();
        QCOMPARE(model->rowCount(), 20);
        QVERIFY(model->canFetchMore({}));
    }

    // Selecting every row loads those not yet shown: all that are missing
    // in one request where the source counts them, else a page at a time;
    // a page already on its way is waited for, not asked for twice.
    void fetchAllLoadsEveryRow_data()
    {
        QTest::addColumn<bool>("counted");
        QTest::addColumn<int>("pagesBefore");
        QTest::addColumn<bool>("pageOnItsWay");
        QTest::addColumn<int>("requests");
        QTest::addRow("counted, nothing loaded") << true << 0 << false << 2;
        QTest::addRow("counted, a page loaded") << true << 1 << false << 1;
        QTest::addRow("counted, a page on its way") << true << 1 << true << 2;
        QTest::addRow("counted, all loaded") << true << 3 << false << 0;
        QTest::addRow("more follow, a page loaded") << false << 1 << false << 2;
        QTest::addRow("more follow, a page on its way") << false << 1 << true << 2;
    }

    void fetchAllLoadsEveryRow()
    {
        QFETCH(bool, counted);
        QFETCH(int, pagesBefore);
        QFETCH(bool, pageOnItsWay);
        QFETCH(int, requests);
        m_counted = counted;
        auto model = makeModel();
        for (int i = 0; i < pagesBefore; ++i) {
            model->fetchMore({});
            answer();
        }
        if (pageOnItsWay)
            model->fetchMore({});
        QSignalSpy fetched(model.get(), &PagedListModel::allFetched);
        model->fetchAll();
        QCOMPARE(m_requests.size(), pageOnItsWay || pagesBefore < 3 ? 1 : 0);
        int asked = 0;
        while (!m_requests.isEmpty()) {
            QVERIFY2(asked < 10, "asks without end");
            answer();
            ++asked;
        }
        QCOMPARE(asked, requests);
        QCOMPARE(model->rowCount(), m_total);
        QCOMPARE(fetched.size(), 1);
        QCOMPARE(fetched.first().first().toBool(), true);
    }

    void fetchAllTellsWhenTheSourceFails()
    {
        auto model = makeModel();
        model->fetchMore({});
        answer();
        QSignalSpy fetched(model.get(), &PagedListModel::allFetched);
        model->fetchAll();
        answer(false);
        QVERIFY(m_requests.isEmpty());
        QCOMPARE(model->rowCount(), 10);
        QCOMPARE(fetched.size(), 1);
        QCOMPARE(fetched.first().first().toBool(), false);
    }
};

QTEST_GUILESS_MAIN(TestPagedListModel)
#include "tst_paged_list_model.moc"
