/*
 * Checks how the client puts a network identity together from a chain of services, with one
 * scripted TLS server playing all of them. The identity request comes first and yields an address;
 * the location service is asked next, then the proxy check, and the information service serves as
 * the fallback. Each test changes the scripted answers before fetching, then looks at the merged
 * record and at the order and targets of the requests. The fallback is recognised by its own
 * provider name, which differs from the location service's.
 */
#include "engine/speed_test_client_io.h"
#include "model/endpoints.h"
#include "support/scripted_server.h"
#include "support/task_outcome.h"
#include "support/test_registry.h"

#include <QTest>

namespace {

const QStringList allHosts{hosts::speedTest, hosts::google, hosts::ipLocation, hosts::proxyCheck,
                           hosts::ipInformation};

// Scripted answers per service; an empty entry means "answer 404".
struct Answers {
    int identityStatus = 200;
    // The city, country and number here differ from at least one lookup answer below, so a test
    // can tell which source a merged field came from.
    QList<QByteArray> identityHeaders{"cf-meta-ip: 203.0.113.7", "cf-meta-city: Riyadh", "cf-meta-country: SA",
                                      "cf-meta-asn: 25019"};
    int locationStatus = 200;
    QByteArray location = R"({"response_code":"200","country_code2":"AE","isp":"Etisalat"})";
    QByteArray proxy = "N";
    int informationStatus = 200;
    QByteArray information = R"({"success":true,"city":"Jeddah","country_code":"SA",
                                 "connection":{"isp":"Mobily","asn":35819}})";
};

// Ties the server, its answers and a client routed to it together. The handler reads the answers
// when a request arrives, so a test may change them after construction but must do so before
// fetch().
class LookupFixture {
public:
    LookupFixture()
    {
        server.enableTls(allHosts);
        // The handler captures this, so the fixture has to stay where it was constructed.
        server.handler = [this](std::shared_ptr<Exchange> exchange) {
            // All hosts lead to the same server, so the Host header alone tells the services
            // apart. Noting it before answering makes order cover failed answers too.
            const QByteArray host = exchange->request().header("host");
            order.append(QString::fromLatin1(host));
            if (host == hosts::speedTest || host == hosts::google) {
                exchange->respond(answers.identityStatus, "1", answers.identityHeaders);
            } else if (host == hosts::ipLocation) {
                exchange->respond(answers.locationStatus, answers.location);
            } else if (host == hosts::proxyCheck) {
                exchange->respond(200, answers.proxy);
            } else {
                exchange->respond(answers.informationStatus, answers.information);
            }
        };
        client = std::make_unique<IoSpeedTestClient>(server.routeTo(allHosts));
    }

    NetworkIdentity fetch()
    {
        return await(client->fetchNetworkIdentity(QUrl("https://speed.cloudflare.com/__down?bytes=1&cacheBust=5")));
    }

    ScriptedServer server;
    Answers answers;
    QStringList order;
    // Declared after the server, so it is destroyed first, while the server it is routed to still
    // exists.
    std::unique_ptr<IoSpeedTestClient> client;
};

QString text(const std::optional<QString> &value)
{
    // Keeps a missing value apart from an empty string in the comparisons.
    return value.value_or("<none>");
}

} // namespace

class TestIdentityLookup : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void locationWithProviderEndsTheChain()
    {
        LookupFixture f;
        const NetworkIdentity identity = f.fetch();
        QVERIFY(identity.online());
        QCOMPARE(text(identity.ip()), QString("203.0.113.7"));
        QCOMPARE(text(identity.city()), QString("Riyadh"));
        QCOMPARE(text(identity.country()), QString("AE")); // the location service wins over the header
        QCOMPARE(text(identity.asn()), QString("25019"));
        QCOMPARE(text(identity.provider()), QString("Etisalat"));
        // A known verdict of "no proxy", which is different from an empty optional.
        QCOMPARE(identity.isProxy(), std::optional<bool>(false));
        // The information service is absent: a provider from the location service makes the
        // fallback unnecessary.
        QCOMPARE(f.order, (QStringList{hosts::speedTest, hosts::ipLocation, hosts::proxyCheck}));
        // Only the identity request asks caches to stay away.
        QCOMPARE(f.server.requests()[0].header("cache-control"), QByteArray("no-store"));
        QVERIFY(f.server.requests()[1].header("cache-control").isEmpty());
        QCOMPARE(f.server.requests()[1].target, QByteArray("/?ip=203.0.113.7"));
        QCOMPARE(f.server.requests()[2].target, QByteArray("/lookup/203.0.113.7"));
    }

    void locationWithoutProviderFallsBackToInformation()
    {
        LookupFixture f;
        // Still a valid answer with a country, but without the provider that would end the chain.
        f.answers.location = R"({"response_code":"200","country_code2":"AE"})";
        f.answers.proxy = "Y";
        const NetworkIdentity identity = f.fetch();
        // Built on the identity request's record: the location's country and
        // the verdict are discarded together.
        QCOMPARE(text(identity.provider()), QString("Mobily"));
        QCOMPARE(text(identity.country()), QString("SA"));
        QCOMPARE(text(identity.city()), QString("Jeddah"));
        QCOMPARE(text(identity.asn()), QString("35819"));
        // Tests that there is no verdict at all, not that the verdict is false; the "Y" above must
        // not survive the fallback.
        QVERIFY(!identity.isProxy());
        QCOMPARE(f.order.last(), hosts::ipInformation);
        QCOMPARE(f.server.requests().last().target, QByteArray("/203.0.113.7"));
    }

    void failuresKeepTheBestKnown()
    {
        LookupFixture f;
        f.answers.locationStatus = 503;
        f.answers.informationStatus = 500;
        const NetworkIdentity identity = f.fetch();
        QVERIFY(identity.online());
        QCOMPARE(text(identity.ip()), QString("203.0.113.7"));
        // With both lookups failed, the country comes from the identity headers.
        QCOMPARE(text(identity.country()), QString("SA"));
        QVERIFY(!identity.provider() && !identity.isProxy());
        // A failed location answer also skips the proxy check and goes straight to the fallback.
        QCOMPARE(f.order, (QStringList{hosts::speedTest, hosts::ipLocation, hosts::ipInformation}));
    }

    void identityAnswers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QList<QByteArray>>("headers");
        QTest::addColumn<bool>("online");
        QTest::addColumn<QString>("ip");
        QTest::newRow("204 without headers") << 204 << QList<QByteArray>{} << true << "<none>";
        // The header is present but empty: the address is an empty string rather than missing, yet
        // it starts no lookup.
        QTest::newRow("empty ip header") << 200 << QList<QByteArray>{"cf-meta-ip: "} << true << "";
        QTest::newRow("300") << 300 << QList<QByteArray>{"cf-meta-ip: 1.2.3.4"} << false << "<none>";
        QTest::newRow("500") << 500 << QList<QByteArray>{"cf-meta-ip: 1.2.3.4"} << false << "<none>";
        // Two addresses contradict each other, so the answer counts as offline in spite of its
        // status 200.
        QTest::newRow("duplicated ip")
            << 200 << QList<QByteArray>{"cf-meta-ip: 1.2.3.4", "cf-meta-ip: 5.6.7.8"} << false << "<none>";
    }
    void identityAnswers()
    {
        QFETCH(int, status);
        QFETCH(QList<QByteArray>, headers);
        QFETCH(bool, online);
        QFETCH(QString, ip);
        LookupFixture f;
        f.answers.identityStatus = status;
        f.answers.identityHeaders = headers;
        const NetworkIdentity identity = f.fetch();
        QCOMPARE(identity.online(), online);
        QCOMPARE(text(identity.ip()), ip);
        QVERIFY(!identity.city() && !identity.provider() && !identity.isProxy());
        // Without an address no lookup service is asked.
        QCOMPARE(f.order, QStringList{hosts::speedTest});
    }

    // An address from a header stays one query value or path segment,
    // whatever characters or dot segments it holds.
    void ipStaysInItsComponent_data()
    {
        QTest::addColumn<QByteArray>("ip");
        QTest::addColumn<QByteArray>("encoded");
        // Left unescaped, the slashes would add path segments, and the question mark and hash
        // would start a query and a fragment.
        QTest::newRow("reserved characters") << QByteArray("1.2.3.4/../admin?x=1&y#z")
                                             << QByteArray("1.2.3.4%2F..%2Fadmin%3Fx%3D1%26y%23z");
        // Dots have no escaped form here, so the target must keep them as they are; resolving the
        // path would turn "/lookup/.." into "/".
        QTest::newRow("dot segment") << QByteArray("..") << QByteArray("..");
    }
    void ipStaysInItsComponent()
    {
        QFETCH(QByteArray, ip);
        QFETCH(QByteArray, encoded);
        LookupFixture f;
        f.answers.identityHeaders = {"cf-meta-ip: " + ip};
        // Leaving out the provider drives the chain through all three lookups, so one fetch covers
        // the address in a query value and in two paths.
        f.answers.location = R"({"response_code":"200"})";
        f.fetch();
        // Request 0 is the identity request; 1 to 3 are the lookups, in chain order.
        QCOMPARE(f.server.requests().size(), 4);
        QCOMPARE(f.server.requests()[1].target, "/?ip=" + encoded);
        QCOMPARE(f.server.requests()[2].target, "/lookup/" + encoded);
        QCOMPARE(f.server.requests()[3].target, "/" + encoded);
    }

    void unreachableIsOffline()
    {
        quint16 port = 0;
        {
            // Port 0 lets the system pick a free port. Leaving the block closes the listener, so
            // the client then finds nobody listening there.
            QTcpServer probe;
            probe.listen(QHostAddress::LocalHost, 0);
            port = probe.serverPort();
        }
        ClientOptions options;
        options.connectTo = {QString("speed.cloudflare.com:443:127.0.0.1:%1").arg(port)};
        IoSpeedTestClient client(options);
        const NetworkIdentity identity =
            await(client.fetchNetworkIdentity(QUrl("https://speed.cloudflare.com/__down?bytes=1")));
        QVERIFY(!identity.online());
        QVERIFY(!identity.ip());
    }

    void hugeLookupAnswerIsAFailure()
    {
        LookupFixture f;
        // Well-formed JSON with a provider of 3 x 1,048,576 = 3,145,728 bytes. Were it accepted,
        // that provider would end the chain, so reaching the fallback shows that the size alone
        // made it fail.
        f.answers.location = "{\"response_code\":\"200\",\"isp\":\"" + QByteArray(3 << 20, 'a') + "\"}";
        const NetworkIdentity identity = f.fetch();
        QCOMPARE(text(identity.provider()), QString("Mobily"));
        QCOMPARE(f.order.last(), hosts::ipInformation);
    }

    void stalledLookupIsCutOff()
    {
        LookupFixture f;
        ClientOptions options = f.server.routeTo(allHosts);
        options.lookupLimit = std::chrono::milliseconds(300);
        // The fixture's first client was built without the short limit, so it is replaced before
        // the fetch.
        f.client = std::make_unique<IoSpeedTestClient>(options);
        // A copy is needed: the new handler passes the other hosts on to the old one, and going
        // through f.server.handler would call itself without end.
        auto previous = f.server.handler;
        f.server.handler = [previous](std::shared_ptr<Exchange> exchange) {
            if (exchange->request().header("host") == hosts::ipLocation.toLatin1()) {
                return; // never answers
            }
            previous(exchange);
        };
        QElapsedTimer timer;
        timer.start();
        const NetworkIdentity identity = f.fetch();
        // Far above the 300 ms limit, so a slow machine still passes, yet a fetch left waiting on
        // the silent service fails.
        QVERIFY(timer.elapsed() < 5000);
        QCOMPARE(text(identity.provider()), QString("Mobily"));
    }
};

VYN_TEST_GUILESS_MAIN(TestIdentityLookup)
#include "test_identity_lookup.moc"
