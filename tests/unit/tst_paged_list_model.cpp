#include "platform/catalog/paged_list_model.h"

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
            rows.append(PagedListModel::Row {i});
        request.deliver(rows, ok ? m_total : -1);
    }

private slots:
    void init()
    {
        m_requests.clear();
        m_total = 25;
    }

    void loadsPageByPageUntilTheEnd()
    {
        auto model = makeModel();
        QVERIFY(model->canFetchMore({}));
        model->fetchMore({});
        model->fetchMore({}); // a second ask while one is on its way adds nothing
        QCOMPARE(m_requests.size(), 1);
        answer();
        QCOMPARE(model->rowCount(), 10);
        for (int i = 0; i < 2; ++i) {
            model->fetchMore({});
            answer();
        }
        QCOMPARE(model->rowCount(), 25);
        QVERIFY(!model->canFetchMore({}));
        QCOMPARE(model->get(24).value(u"id"_qs).toInt(), 24);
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
};

QTEST_GUILESS_MAIN(TestPagedListModel)
#include "tst_paged_list_model.moc"
