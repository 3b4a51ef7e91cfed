/*
 * Runs the upload measurement against a fake client on a fake clock, so transfers of several
 * seconds are scripted and their rates can be checked to the last digit. A test hands a script
 * from lane number to reply to the harness, which installs it, collects what the measurement
 * publishes and returns the settled outcome. The test then reads that outcome together with the
 * recorded requests, the publishes and the clock, which share one harness object. The plan, the
 * payload pattern and the lane address are checked directly, without a transfer.
 */
#include "engine/upload_measurement.h"

#include "support/fake_client.h"
#include "support/task_outcome.h"
#include "support/test_registry.h"

#include <QUrlQuery>
#include <QTest>

#include <cmath>

namespace {

const QUrl base(QStringLiteral("https://speed.example/__up"));

struct Publish {
    std::int64_t atMs;
    double progress;
    std::optional<double> windowMbps;
};

// A missing or unreadable lane counts as 0, because toInt gives 0 on failure; such a request would
// be answered by lane 0's script.
int laneOf(const FakeClient::Request &request)
{
    return QUrlQuery(request.uri).queryItemValue("lane").toInt();
}

// The client holds on to the clock, so the clock has to stay declared before it: members are built
// in declaration order. Nothing is reset between runs, so each test makes its own object.
struct Upload {
    FakeClock clock;
    FakeClient client{clock};
    QList<Publish> publishes;

    // The reply depends on the lane number alone, so a script works in whatever order the requests
    // arrive. The publish callback captures this object and stamps each call with the fake time at
    // which it came.
    TaskOutcome<double> run(std::function<FakeReply(int lane)> script, UploadPlan plan = uploadPlan(false))
    {
        client.responder = [script](const FakeClient::Request &request) { return script(laneOf(request)); };
        auto publish = [this](double progress, std::optional<double> window) {
            publishes.append(Publish{clock.nowMs(), progress, window});
        };
        return settle(measureUploadLanes(client, clock, base, plan, publish));
    }
};

// The tolerance is absolute, which suits rates of tens to hundreds of Mbit/s. A NaN compares false
// and so fails the check.
bool near(double a, double b)
{
    return std::abs(a - b) < 1e-9;
}

} // namespace

class TestUploadMeasurement : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void plans()
    {
        // 4 lanes of 8,388,608 bytes make the 33,554,432 that the rates and progress fractions
        // below are computed from.
        QCOMPARE(uploadPlan(false).lanes, 4);
        QCOMPARE(uploadPlan(false).bytesPerLane, 8'388'608);
        QCOMPARE(uploadPlan(false).expectedTotal(), 33'554'432);
        QCOMPARE(uploadPlan(true).lanes, 4);
        QCOMPARE(uploadPlan(true).bytesPerLane, 10'485'760);
        QCOMPARE(uploadPlan(true).expectedTotal(), 41'943'040);
    }

    void payloadBytes_data()
    {
        // Byte j is (j * 31 + 17) mod 256: position 7 gives 234, position 8 gives 265 and wraps to
        // 9. As 256 * 31 is a multiple of 256, the pattern repeats every 256 bytes, so positions
        // 255 and 8,388,607 both hold 242.
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("value");
        QTest::newRow("first") << 0 << 17;
        QTest::newRow("second") << 1 << 48;
        QTest::newRow("eighth") << 7 << 234;
        QTest::newRow("ninth") << 8 << 9;
        QTest::newRow("tenth") << 9 << 40;
        QTest::newRow("last of the period") << 255 << (255 * 31 + 17) % 256;
        QTest::newRow("next period") << 256 << 17;
        QTest::newRow("deep in") << 8'388'607 << int((8'388'607LL * 31 + 17) % 256);
    }

    void payloadBytes()
    {
        QFETCH(int, position);
        QFETCH(int, value);
        // Static, so the 8 MiB are built once for the whole table and not again for each row.
        static const QByteArray payload = makePayload(8'388'608);
        QCOMPARE(payload.size(), 8'388'608);
        QCOMPARE(int(quint8(payload[position])), value);
    }

    // Every size, also those that end inside a period, holds the pattern
    // from its first byte to its last.
    void payloadOfAnySize_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::newRow("empty") << qint64(0);
        QTest::newRow("one byte") << qint64(1);
        QTest::newRow("inside the first period") << qint64(100);
        QTest::newRow("one period") << qint64(256);
        QTest::newRow("ends inside a period") << qint64(256 * 5 + 37);
        QTest::newRow("large lane") << qint64(10'485'760);
    }

    void payloadOfAnySize()
    {
        QFETCH(qint64, size);
        const QByteArray payload = makePayload(size);
        QCOMPARE(payload.size(), size);
        // A plain comparison per byte, with a message built only on a mismatch, keeps ten million
        // steps cheap. For size 0 the loop does not run and the size check is the whole test.
        for (qint64 j = 0; j < size; ++j) {
            if (quint8(payload[j]) != quint8((j * 31 + 17) % 256))
                QFAIL(qPrintable(QString("byte %1 is %2").arg(j).arg(quint8(payload[j]))));
        }
    }

    void laneAddressReplacesTheWholeQuery()
    {
        QCOMPARE(uploadLaneUri(QUrl("https://speed.example/__up?x=1"), 1'767'225'600'000'042, 3).toString(),
                 QString("https://speed.example/__up?cacheBust=1767225600000042&lane=3"));
    }

    void fourLanesWithTheirOwnPayload_data()
    {
        QTest::addColumn<bool>("large");
        QTest::addColumn<qsizetype>("size");
        QTest::newRow("default") << false << qsizetype(8'388'608);
        QTest::newRow("large") << true << qsizetype(10'485'760);
    }

    void fourLanesWithTheirOwnPayload()
    {
        QFETCH(bool, large);
        QFETCH(qsizetype, size);
        Upload u;
        const auto outcome = u.run(
            [](int) {
                FakeReply reply;
                reply.endMicros = FakeReply::ms(500);
                return reply;
            },
            uploadPlan(large));
        QVERIFY(!outcome.error);
        const auto requests = u.client.requests();
        QCOMPARE(requests.size(), 4);
        const QByteArray expected = makePayload(size);
        for (int i = 0; i < 4; ++i) {
            // Keep this a reference: a copy of the request would share the payload and make the
            // isDetached check below fail.
            const auto &request = requests[i];
            QCOMPARE(request.kind, FakeClient::Kind::upload);
            // No lane waits for another: the four requests start at time zero.
            QCOMPARE(request.startedMicros, 0);
            QVERIFY(request.hasProgress);
            const auto items = QUrlQuery(request.uri).queryItems();
            QCOMPARE(items.size(), 2);
            QCOMPARE(items[0].first, QString("cacheBust"));
            // The lanes carry the same cacheBust, the wall clock at the start, and differ by their
            // lane number.
            QCOMPARE(items[0].second.toLongLong(), FakeClock::wallOriginMicros);
            QCOMPARE(items[1], (QPair<QString, QString>("lane", QString::number(i))));
            QCOMPARE(request.payload.size(), size);
            QVERIFY(request.payload == expected);
            // Equal bytes must still sit in separate buffers. constData does not detach, so it
            // shows the real address, where a shared copy would give the same pointer twice.
            for (int j = 0; j < i; ++j)
                QVERIFY(request.payload.constData() != requests[j].payload.constData());
            // The measurement let go of its buffer when it ended; only the
            // fake's record still holds it.
            QVERIFY(request.payload.isDetached());
        }
        // Default size: 33,554,432 bytes * 8 / 500 ms / 1000 = 536.870912 Mbit/s.
        QVERIFY(near(*outcome.value, 4.0 * double(size) * 8 / 500 / 1000));
    }

    // 33,554,432 bytes in 4,000 ms, with no slice reported on the way: the
    // whole time counts.
    void rateOverTheWholeTransfer()
    {
        Upload u;
        const auto outcome = u.run([](int) {
            FakeReply reply;
            reply.endMicros = FakeReply::ms(4000);
            return reply;
        });
        QVERIFY(!outcome.error);
        QVERIFY(near(*outcome.value, 67.108864));
    }

    // The connections take 2.3 s to carry their first slice (after a cut
    // download, its bytes still queued on a slow line hold up their set-up):
    // the rate counts from the first acknowledged slice, lane 0's at 2,300 ms,
    // to the last answer at 4,300 ms.
    void rateCountsFromTheFirstAcknowledgedSlice()
    {
        Upload u;
        const auto outcome = u.run([](int) {
            FakeReply reply;
            // Each entry is a time and the lane's bytes so far, not the size of the slice.
            reply.progress = {{FakeReply::ms(2300), 65'536}, {FakeReply::ms(4200), 8'388'608}};
            reply.endMicros = FakeReply::ms(4300);
            return reply;
        });
        QVERIFY(!outcome.error);
        // Only one first slice of 65,536 bytes is taken off, though the four lanes report theirs
        // at the same moment: 33,488,896 bytes in 2,000 ms give 133.955584 Mbit/s.
        QVERIFY2(near(*outcome.value, (33'554'432 - 65'536) * 8 / 2000.0 / 1000.0),
                 qPrintable(QString::number(*outcome.value)));
    }

    // Publishes at most once per 220 ms window and never at the end.
    void publishesWithoutWarmUpOrFinalPublish()
    {
        Upload u;
        const auto outcome = u.run([](int lane) {
            FakeReply reply;
            reply.endMicros = FakeReply::ms(2000);
            if (lane == 0) {
                reply.progress = {{FakeReply::ms(100), 1'000'000}, {FakeReply::ms(250), 2'750'000},
                                  {FakeReply::ms(400), 4'000'000}, {FakeReply::ms(701), 8'388'608}};
            }
            return reply;
        });
        QVERIFY(!outcome.error);
        // The slice at 100 ms falls inside the first 220 ms window and publishes nothing; the one
        // at 250 ms does: 2,750,000 * 8 / 250 / 1000 = 88.
        QCOMPARE(u.publishes[0].atMs, 250);
        QVERIFY(near(u.publishes[0].progress, 2'750'000 / 33'554'432.0));
        QVERIFY(near(*u.publishes[0].windowMbps, 88.0));
        // No warm-up mark: 701 ms publishes, its rate counted from the start.
        QCOMPARE(u.publishes[1].atMs, 701);
        // The slice at 400 ms came 150 ms after the last publish, too early. At 701 ms the rate is
        // about 95.7, over the full time.
        QVERIFY(near(*u.publishes[1].windowMbps, 8'388'608 * 8 / 701.0 / 1000.0));
        // The end publishes nothing: every later publish came in the quiet
        // before the answers, each a window after the one before.
        QVERIFY(u.publishes.size() > 2);
        for (qsizetype i = 2; i < u.publishes.size(); ++i) {
            QVERIFY(u.publishes[i].atMs < 2000);
            QVERIFY(u.publishes[i].atMs - u.publishes[i - 1].atMs >= publishWindowMs);
        }
    }

    // A 413 on one lane fails the measurement once all four lanes have ended.
    void failedLaneWaitsForTheOthers()
    {
        Upload u;
        const auto outcome = u.run([](int lane) {
            FakeReply reply;
            reply.endMicros = FakeReply::ms(lane == 1 ? 120 : 800);
            if (lane == 1)
                reply.failStatus = 413;
            return reply;
        });
        QVERIFY(outcome.failedWith<HttpError>());
        // The failing lane ended at 120 ms; a clock at 800 shows the error was held back until the
        // slowest lane was done.
        QCOMPARE(u.clock.nowMs(), 800);
        for (const auto &request : u.client.requests())
            QVERIFY(request.endedMicros.has_value());
    }
};

VYN_TEST_GUILESS_MAIN(TestUploadMeasurement)
#include "test_upload_measurement.moc"
