/*
 * Tests the jitter calculation and the ping series without a network, on a fake client that runs
 * on a fake clock, so durations compare exactly. Series holds both fakes and hands
 * measurePingSeries three hooks: one that may throw to stop, one that gives the address and one
 * that records progress. The tests set up the responder, the addresses or the stop point first,
 * let settle() run the series and then compare the requests, the published fractions and the
 * outcome.
 */
#include "engine/ping.h"

#include "support/fake_client.h"
#include "support/task_outcome.h"
#include "support/test_registry.h"

#include <QUrlQuery>
#include <QTest>

namespace {

const QUrl base(QStringLiteral("https://speed.example/__down?bytes=1"));

// The series with hooks that record what they are asked.
struct Series {
    // Must stay above client, which is built from it; members are initialised in the order they
    // are declared.
    FakeClock clock;
    FakeClient client{clock};
    int stopChecks = 0;
    // Index of the stop check that throws, counted from 0: 3 lets three checks pass and throws at
    // the fourth. The counter starts at 0 and grows, so -1 never matches.
    int stopAt = -1;
    QList<double> published;
    // Used up from the front, one per sample; once empty, the hook falls back to base.
    QList<QUrl> bases;

    // The hooks capture this, so the Series must outlive the measurement that uses them.
    PingHooks hooks()
    {
        return PingHooks{
            [this] {
                if (stopChecks++ == stopAt)
                    throw cancelledTest;
            },
            [this] { return bases.isEmpty() ? base : bases.takeFirst(); },
            [this](double progress) { published.append(progress); },
        };
    }
};

} // namespace

class TestPing : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void jitter_data()
    {
        QTest::addColumn<QList<double>>("samples");
        QTest::addColumn<double>("jitter");
        QTest::newRow("empty") << QList<double>{} << 0.0;
        QTest::newRow("one sample") << QList<double>{42.0} << 0.0;
        QTest::newRow("two samples") << QList<double>{20.0, 26.5} << 6.5;
        // The steps are 2, 1, 4 and 5; their sum of 12 over 4 steps gives 3.0.
        QTest::newRow("speed run") << QList<double>{10.0, 12.0, 11.0, 15.0, 10.0} << 3.0;
        // Both steps are 10, so the mean is 10, although the highest and lowest sample lie 20
        // apart.
        QTest::newRow("order matters, not spread") << QList<double>{10.0, 20.0, 30.0} << 10.0;
        QTest::newRow("flat") << QList<double>{7.5, 7.5, 7.5} << 0.0;
    }

    void jitter()
    {
        QFETCH(QList<double>, samples);
        QFETCH(double, jitter);
        QCOMPARE(calculateJitter(samples), jitter);
    }

    void fiveSequentialRequestsNumberedZeroToFour()
    {
        Series s;
        const double durations[] = {12.345, 8.0, 30.001, 9.5, 11.25};
        int index = 0;
        s.client.responder = [&](const FakeClient::Request &) {
            FakeReply reply;
            // Hands out one duration per request, in order; the array holds exactly the five that
            // the series is expected to ask for.
            reply.endMicros = FakeReply::ms(durations[index++]);
            return reply;
        };
        const auto outcome = settle(measurePingSeries(s.client, s.hooks()));
        QVERIFY(outcome.finished);
        QVERIFY(!outcome.error);
        QCOMPARE(outcome.value->size(), 5);
        for (int i = 0; i < 5; ++i)
            QCOMPARE((*outcome.value)[i], durations[i]);

        const auto requests = s.client.requests();
        QCOMPARE(requests.size(), 5);
        for (int i = 0; i < 5; ++i) {
            const auto &request = requests[i];
            QCOMPARE(request.kind, FakeClient::Kind::download);
            QVERIFY(!request.hasProgress);
            QCOMPARE(request.uri.host(), QString("speed.example"));
            QCOMPARE(request.uri.path(), QString("/__down"));
            const QUrlQuery query(request.uri);
            QCOMPARE(query.queryItems(), (QList<QPair<QString, QString>>{{"bytes", "1"}, {"r", QString::number(i)}}));
            // Each request starts at the very microsecond the one before ended, so the samples
            // neither overlap nor pause between them.
            if (i > 0)
                QCOMPARE(request.startedMicros, *requests[i - 1].endedMicros);
        }
        // One report follows each finished sample, as a fraction of five: 0.2 after the first, 1.0
        // after the last.
        QCOMPARE(s.published, (QList<double>{0.2, 0.4, 0.6, 0.8, 1.0}));
    }

    // The address is asked for at every sample, so a server change between
    // samples reaches the next one; its own query is replaced entirely.
    void addressReadAfreshEverySample()
    {
        Series s;
        s.bases = {QUrl("https://a.example/__down?bytes=1"), QUrl("https://b.example/favicon.ico"),
                   QUrl("https://b.example/favicon.ico?x=7"), QUrl("https://a.example/__down?bytes=1"),
                   QUrl("https://b.example/favicon.ico")};
        const auto outcome = settle(measurePingSeries(s.client, s.hooks()));
        QVERIFY(!outcome.error);
        const auto uris = s.client.uris();
        QCOMPARE(uris.size(), 5);
        QCOMPARE(uris[1].toString(), QString("https://b.example/favicon.ico?bytes=1&r=1"));
        QCOMPARE(uris[2].toString(), QString("https://b.example/favicon.ico?bytes=1&r=2"));
        QCOMPARE(uris[3].toString(), QString("https://a.example/__down?bytes=1&r=3"));
    }

    void stopCheckedBeforeEachSample_data()
    {
        QTest::addColumn<int>("stopAt");
        QTest::newRow("before the first") << 0;
        QTest::newRow("before the fourth") << 3;
    }

    void stopCheckedBeforeEachSample()
    {
        QFETCH(int, stopAt);
        Series s;
        s.stopAt = stopAt;
        const auto outcome = settle(measurePingSeries(s.client, s.hooks()));
        QVERIFY(outcome.finished);
        QVERIFY(outcome.failedWith<CancelledTest>());
        // With stopAt 3 there are three requests and three reports: the samples before the stop
        // count, and the check that throws comes ahead of the fourth request.
        QCOMPARE(s.client.requests().size(), stopAt);
        QCOMPARE(s.published.size(), stopAt);
    }

    void failedSampleEndsTheSeries()
    {
        Series s;
        s.client.responder = [](const FakeClient::Request &request) {
            FakeReply reply;
            reply.endMicros = FakeReply::ms(5);
            // r counts from 0, so the third request is the one that fails.
            if (QUrlQuery(request.uri).queryItemValue("r") == "2")
                reply.failStatus = 404;
            return reply;
        };
        const auto outcome = settle(measurePingSeries(s.client, s.hooks()));
        QVERIFY(outcome.failedWith<HttpError>());
        // The failed request is neither repeated nor followed by another, and it publishes no
        // progress: reports end at 0.4.
        QCOMPARE(s.client.requests().size(), 3);
        QCOMPARE(s.published, (QList<double>{0.2, 0.4}));
    }
};

VYN_TEST_GUILESS_MAIN(TestPing)
#include "test_ping.moc"
