/*
 * Drives the network client against a reference service that answers under the public host names,
 * and checks byte counts, identity and latency one call at a time. Each test builds its client
 * from the fixture's options, and await turns the returned task into a plain value. Passing a host
 * with a name to options changes how that host answers.
 */
#include "engine/speed_test_client_io.h"
#include "model/endpoints.h"
#include "support/refserver.h"
#include "support/task_outcome.h"
#include "support/test_registry.h"

#include <QTest>

// The client against the real nginx under the product's public addresses.
class TestClientRefServer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before the other slots and skips them when it fails, so a missing fixture
    // gives one clear failure.
    void initTestCase() { QVERIFY2(RefServer().ok(), "the reference service fixture is not running"); }

    void downloadCountsExactlyTheRequestedBytes_data()
    {
        // Kept as text because the value is pasted into the URL; it becomes a number only for the
        // comparisons.
        QTest::addColumn<QString>("bytes");
        QTest::newRow("1") << "1";
        QTest::newRow("25000000") << "25000000";
    }
    void downloadCountsExactlyTheRequestedBytes()
    {
        QFETCH(QString, bytes);
        IoSpeedTestClient client(RefServer().options());
        std::int64_t last = 0;
        const auto count = await(client.downloadBytes(
            QUrl("https://speed.cloudflare.com/__down?bytes=" + bytes + "&cacheBust=1&lane=0"),
            [&](std::int64_t total) { last = total; }));
        QCOMPARE(count, bytes.toLongLong());
        // Progress reports a running total, not the size of the latest piece: for the second row
        // the final call must carry 25000000.
        QCOMPARE(last, bytes.toLongLong());
    }

    void uploadIsReadWhole()
    {
        IoSpeedTestClient client(RefServer().options());
        const auto sent = await(client.uploadBytes(QUrl("https://speed.cloudflare.com/__up?cacheBust=1&lane=0"),
                                                   QByteArray(8'388'608, 'u'), [](std::int64_t) {}));
        QCOMPARE(sent, std::int64_t(8'388'608));
    }

    void identityComesFromHeadersAndLookups()
    {
        const RefServer ref;
        IoSpeedTestClient client(ref.options());
        const NetworkIdentity identity =
            await(client.fetchNetworkIdentity(QUrl("https://speed.cloudflare.com/__down?bytes=1&cacheBust=9")));
        QVERIFY(identity.online());
        QCOMPARE(identity.ip().value_or(""), ref.identityIp());
        QCOMPARE(identity.provider().value_or(""), QString("Reference ISP"));
        // An empty optional would fail here: the lookup has to answer no, not merely stay silent.
        QCOMPARE(identity.isProxy(), std::optional<bool>(false));

        IoSpeedTestClient proxied(ref.options({{hosts::proxyCheck, "lookup_proxy_yes"}}));
        const NetworkIdentity behindProxy =
            await(proxied.fetchNetworkIdentity(QUrl("https://speed.cloudflare.com/__down?bytes=1&cacheBust=9")));
        QCOMPARE(behindProxy.isProxy(), std::optional<bool>(true));

        // Google's answer has no identity headers: online, nothing more known.
        const NetworkIdentity google =
            await(client.fetchNetworkIdentity(QUrl("https://www.google.com/favicon.ico?bytes=1&cacheBust=9")));
        QVERIFY(google.online());
        QVERIFY(!google.ip());
    }

    void duplicatedIdentityHeaderIsOffline()
    {
        // The override applies to the speed test host alone; its answer voids the whole identity
        // instead of leaving just the address unknown.
        IoSpeedTestClient client(RefServer().options({{hosts::speedTest, "dupheader"}}));
        const NetworkIdentity identity =
            await(client.fetchNetworkIdentity(QUrl("https://speed.cloudflare.com/__down?bytes=1&cacheBust=9")));
        QVERIFY(!identity.online());
    }

    void probesCountClientErrors()
    {
        IoSpeedTestClient client(RefServer().options());
        QVERIFY(await(client.probeLatency(QUrl("https://www.pubg.com/favicon.ico"))) > 0.0);
        // 404 counts as an answer for a probe.
        QVERIFY(await(client.probeLatency(QUrl("https://www.pubg.com/missing"))) > 0.0);
    }
};

VYN_TEST_GUILESS_MAIN(TestClientRefServer)
#include "test_client_refserver.moc"
