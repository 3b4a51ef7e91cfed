/*
 * Serves one faulty answer, certificate or silence per case and checks that a run still ends in
 * the expected phase, with the expected status text and within a time bound. faults_data lists the
 * names, caseNamed turns a name into a fault and its expected outcome, and faults starts a server,
 * points a client with short limits at it and awaits runTest. The server offers each request to
 * the case's fault first; when there is none or it returns false, answerNormally replies. A name
 * has to be spelled the same in the list and in caseNamed.
 */
#include "engine/speed_test_client_io.h"
#include "model/endpoints.h"
#include "state/home_state.h"
#include "support/refserver.h"
#include "support/scripted_server.h"
#include "support/task_outcome.h"
#include "support/test_registry.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QUrlQuery>
#include <QTest>

#include <chrono>
#include <functional>

// Whatever a server sends, a run ends with the status its users are promised,
// in bounded time. Every public host is served by one scripted HTTPS server
// that answers like the real services unless the case's fault takes over.
// The client's limits are shortened here (head 4 s, probe head 1 s, stall
// 8 s, lookups 1 s, small requests 3 s) and so is the transfer phases' (5 s,
// longer than the head limit and shorter than the stall limit, as in the
// product); the product's are 10 s, 8 s, 30 s, 8 s, 10 s and 15 s. Both the
// head and the stall limit leave room for the scripted server, which shares
// the test's main thread: under the sanitizers on a busy machine it can fall
// seconds behind an upload that the client, on its own network thread, has
// long handed over and the kernel has acknowledged.

using namespace std::chrono_literals;

namespace {

// Feeds both the server's certificate names and the client's routing, so a host the client
// contacts has to be listed here to reach the scripted server.
const QStringList allHosts{hosts::speedTest, hosts::google,       hosts::pubg,         hosts::steam,
                           hosts::valorant,  hosts::youtube,      hosts::kick,         hosts::twitch,
                           hosts::cloudflareDns, hosts::ipLocation, hosts::proxyCheck, hosts::ipInformation};

// untrustedCa differs from trusted only on the client side: the server is set up the same way and
// the client gets a foreign CA file.
enum class Tls { trusted, untrustedCa, expired, otherHost };

// Handles a request the fault is about and returns true; false lets the
// normal answer through.
using Fault = std::function<bool(const std::shared_ptr<Exchange> &)>;

// Upload URLs can carry a lane as well, so the method is checked too; without that the download
// faults would also hit uploads.
bool isLane(const ReceivedRequest &request)
{
    return QUrlQuery(request.url()).hasQueryItem("lane") && request.method == "GET";
}

// The identity request shares its path with the download lanes; the missing lane parameter is what
// tells them apart.
bool isIdentityRequest(const ReceivedRequest &request)
{
    const QUrlQuery query(request.url());
    return request.url().path() == "/__down" && query.hasQueryItem("cacheBust") && !query.hasQueryItem("lane");
}

bool hostIs(const ReceivedRequest &request, const QString &host)
{
    return request.header("host") == host.toLatin1();
}

void answerNormally(const std::shared_ptr<Exchange> &exchange)
{
    const ReceivedRequest &request = exchange->request();
    const QString host = QString::fromLatin1(request.header("host"));
    // Lookups are recognised by host before method and path are looked at. The two isp names
    // differ, so a case can tell which lookup supplied the provider.
    if (host == hosts::ipLocation) {
        exchange->respond(200, R"({"response_code":"200","country_code2":"SA","isp":"Location ISP"})");
    } else if (host == hosts::proxyCheck) {
        exchange->respond(200, "N");
    } else if (host == hosts::ipInformation) {
        exchange->respond(200, R"({"success":true,"connection":{"isp":"Info ISP","asn":7}})");
    } else if (request.method == "POST") {
        exchange->respond(200, "ok");
    } else if (request.url().path() == "/__down") {
        const qint64 asked = QUrlQuery(request.url()).queryItemValue("bytes").toLongLong();
        // The lanes get the start of their answer and the phase's time limit
        // (shortened here) ends them.
        exchange->respondInPart(asked, QByteArray(65536, 'd'),
                                {"cf-meta-ip: 203.0.113.7", "cf-meta-country: SA", "cf-meta-asn: 25019"});
    } else {
        exchange->respond(200, QByteArray(512, 'i'));
    }
}

// A hung run never ends, so the bound only has to be finite and above a slow
// but sound run: the identity request's limit and both transfer phases' (13 s
// here) with room for the sanitizer build on a busy machine.
constexpr int defaultBoundMs = 40000;

// What to serve and what to expect. Some cases assign all the fields as one braced list, so the
// order of the fields matters; the defaults describe a trusted speed run that completes.
struct Case {
    Tls tls = Tls::trusted;
    TestMode mode = TestMode::speed;
    Fault fault;
    TestPhase phase = TestPhase::complete;
    QString status;       // empty: "Best route: ..." for a profile, checked by prefix
    int identity = -1;    // 1 online, 0 offline, -1 not checked
    QString provider;     // expected provider when not empty
    int boundMs = defaultBoundMs;
};

// Starts from the defaults and changes only what the named case needs. An unknown name falls
// through to the end with an empty status in speed mode, which faults treats as an error.
Case caseNamed(const QString &name)
{
    const QString unable = "Unable to measure. Check the connection";
    Case c;
    if (name == "self-signed certificate") {
        // No fault function is needed: the connection already fails in the TLS handshake, so no
        // request is answered and the identity is offline as well.
        c = {Tls::untrustedCa, TestMode::speed, {}, TestPhase::failed, unable, 0, {}, defaultBoundMs};
    } else if (name == "expired certificate") {
        c = {Tls::expired, TestMode::speed, {}, TestPhase::failed, unable, 0, {}, defaultBoundMs};
    } else if (name == "certificate for another host") {
        c = {Tls::otherHost, TestMode::speed, {}, TestPhase::failed, unable, 0, {}, defaultBoundMs};
    } else if (name == "redirect to plain http") {
        // The redirect covers the identity request as well as the lanes, since both use this path;
        // that is why the identity is expected offline too.
        c = {Tls::trusted, TestMode::speed,
             [](const auto &e) {
                 if (e->request().url().path() != "/__down") {
                     return false;
                 }
                 e->respond(302, {}, {"Location: http://speed.cloudflare.com/__down?bytes=1"});
                 return true;
             },
             TestPhase::failed, unable, 0, {}, defaultBoundMs};
    } else if (name == "garbage status line") {
        c.fault = [](const auto &e) {
            if (!isLane(e->request())) {
                return false;
            }
            e->sendRaw("HTTP/1.1 GARBAGE\r\n\r\n");
            e->abort();
            return true;
        };
        c.phase = TestPhase::failed;
        c.status = unable;
    } else if (name == "two different Content-Length headers") {
        c.fault = [](const auto &e) {
            if (!isLane(e->request())) {
                return false;
            }
            e->sendRaw("HTTP/1.1 200 OK\r\nContent-Length: 10\r\nContent-Length: 20\r\n\r\n0123456789");
            return true;
        };
        // The client reads on for the longer length; the phase's limit then
        // ends the lanes with what they carried.
        c.status = "Measured";
    } else if (name == "200 KiB header") {
        c.fault = [](const auto &e) {
            if (!isLane(e->request())) {
                return false;
            }
            // One header line carries 204800 filler bytes; the body behind it is complete, so the
            // header alone makes the lane fail.
            e->sendRaw("HTTP/1.1 200 OK\r\nX-Big: " + QByteArray(200 * 1024, 'h') + "\r\nContent-Length: 1\r\n\r\nx");
            return true;
        };
        c.phase = TestPhase::failed;
        c.status = unable;
    } else if (name == "body shorter than announced") {
        c.fault = [](const auto &e) {
            if (!isLane(e->request())) {
                return false;
            }
            e->sendRaw("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\nConnection: close\r\n\r\nshort");
            // Five of the 1000 announced bytes go out first; aborting 50 ms later gives them time
            // to arrive. The copied e keeps the exchange alive until the timer fires.
            QTimer::singleShot(50, [e] { e->abort(); });
            return true;
        };
        c.phase = TestPhase::failed;
        c.status = unable;
    } else if (name == "reset mid-body") {
        c.fault = [](const auto &e) {
            if (!isLane(e->request())) {
                return false;
            }
            e->sendRaw("HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\n" + QByteArray(20000, 'r'));
            QTimer::singleShot(50, [e] { e->abort(); });
            return true;
        };
        c.phase = TestPhase::failed;
        c.status = unable;
    } else if (name == "endless body on a lookup") {
        c.fault = [](const auto &e) {
            if (!hostIs(e->request(), hosts::ipLocation)) {
                return false;
            }
            // Without a Content-Length the body lasts until the connection closes, so the client
            // has to end the lookup itself. The provider then comes from the other lookup, which
            // the fault leaves alone.
            e->sendRaw("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n{\"isp\":\"");
            e->drip(QByteArray(64 * 1024, 'e'), 2);
            return true;
        };
        c.status = "Measured";
        c.identity = 1;
        c.provider = "Info ISP";
    } else if (name == "lookup answer of 10 MiB") {
        c.fault = [](const auto &e) {
            if (!hostIs(e->request(), hosts::ipLocation)) {
                return false;
            }
            e->respond(200, "{\"response_code\":\"200\",\"isp\":\"" + QByteArray(10 << 20, 'm') + "\"}");
            return true;
        };
        c.status = "Measured";
        c.identity = 1;
        c.provider = "Info ISP";
    } else if (name == "deeply nested JSON") {
        c.fault = [](const auto &e) {
            if (!hostIs(e->request(), hosts::ipLocation)) {
                return false;
            }
            // Balanced brackets 200000 levels deep: valid by the grammar, but a parser that
            // recurses per level could exhaust its stack.
            e->respond(200, QByteArray(200000, '[') + QByteArray(200000, ']'));
            return true;
        };
        c.status = "Measured";
        c.identity = 1;
        c.provider = "Info ISP";
    } else if (name == "invalid UTF-8") {
        c.fault = [](const auto &e) {
            if (!hostIs(e->request(), hosts::ipLocation)) {
                return false;
            }
            // 0xC3 opens a two-byte sequence that 0x28 cannot continue, and 0xFF never occurs in
            // UTF-8, so the isp text is not decodable as it stands.
            e->respond(200, "{\"response_code\":\"200\",\"isp\":\"\xc3\x28\xff\"}");
            return true;
        };
        c.status = "Measured";
        c.identity = 1;
        c.provider = "Info ISP";
    } else if (name == "slow drip") {
        c.fault = [](const auto &e) {
            if (!isLane(e->request())) {
                return false;
            }
            e->sendRaw("HTTP/1.1 200 OK\r\nContent-Length: 25000000\r\n\r\n");
            // One byte every 300 ms never leaves an 8 s gap, so the stall limit stays quiet and
            // the 5 s transfer limit ends the lane after about 16 bytes. Even so little counts as
            // measured.
            e->drip("x", 300);
            return true;
        };
        c.status = "Measured";
    } else if (name == "short answer on a lane") {
        // Honest about its length, and far shorter than asked.
        c.fault = [](const auto &e) {
            if (!isLane(e->request())) {
                return false;
            }
            e->respond(200, QByteArray(4096, 's'));
            return true;
        };
        // An early but complete end counts as failure here, unlike a lane that is still receiving
        // when the transfer limit stops it.
        c.phase = TestPhase::failed;
        c.status = unable;
    } else if (name == "endless body on a lane") {
        c.fault = [](const auto &e) {
            if (!isLane(e->request())) {
                return false;
            }
            e->sendRaw("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
            e->drip(QByteArray(16 * 1024, 'e'), 5);
            return true;
        };
        c.status = "Measured";
    } else if (name == "head drips a line at a time") {
        c.fault = [](const auto &e) {
            if (!isLane(e->request())) {
                return false;
            }
            e->sendRaw("HTTP/1.1 200 OK\r\n");
            // Each line is progress, but the blank line that ends the head never comes. The 4 s
            // head limit runs out before the 5 s transfer limit, so the run fails instead of being
            // measured.
            e->drip("X-Drip: 1\r\n", 300);
            return true;
        };
        c.phase = TestPhase::failed;
        c.status = unable;
    } else if (name == "identity body a byte at a time") {
        c.fault = [](const auto &e) {
            if (!isIdentityRequest(e->request())) {
                return false;
            }
            e->sendRaw("HTTP/1.1 200 OK\r\ncf-meta-ip: 203.0.113.7\r\nContent-Length: 1000\r\n\r\n");
            // The whole body would take 1000 x 300 ms, or 300 s, against a request limit of 3 s.
            // The address in the head is not enough: without the complete body the identity is
            // offline.
            e->drip("x", 300);
            return true;
        };
        c.status = "Measured";
        c.identity = 0;
    } else if (name == "never answers: probe") {
        c.mode = TestMode::gaming;
        // Returning true without writing anything claims the request and leaves it unanswered.
        c.fault = [](const auto &e) { return hostIs(e->request(), hosts::pubg); };
        c.phase = TestPhase::failed;
        c.status = "Unable to test Gaming now";
    } else if (name == "never answers: download") {
        c.fault = [](const auto &e) { return isLane(e->request()); };
        // The head limit of 4 s ends a lane before the transfer limit of 5 s could accept it as a
        // measurement.
        c.phase = TestPhase::failed;
        c.status = unable;
    } else if (name == "never answers: upload") {
        c.fault = [](const auto &e) { return e->request().method == "POST"; };
        // The download result survives a dead upload, so the run completes and only the status
        // text mentions the loss.
        c.status = "Measured. Upload is unavailable in this preview";
    } else if (name == "never answers: identity") {
        c.fault = [](const auto &e) { return isIdentityRequest(e->request()); };
        c.status = "Measured";
        c.identity = 0;
    } else if (name == "identity header with CR") {
        c.fault = [](const auto &e) {
            if (!isIdentityRequest(e->request())) {
                return false;
            }
            // The CR stands alone, without the LF that ends a header line. identity stays at -1,
            // so this case pins down only phase, status and time.
            e->sendRaw("HTTP/1.1 200 OK\r\ncf-meta-ip: 1.2.3.4\rX-Evil: 1\r\nContent-Length: 1\r\n\r\nx");
            return true;
        };
        c.status = "Measured";
    } else if (name == "identity header with /, ? and %") {
        c.fault = [](const auto &e) {
            if (!isIdentityRequest(e->request())) {
                return false;
            }
            // These characters would change a URL's path or query if pasted in unescaped. The
            // location lookup still gets its normal answer, which supplies the provider.
            e->respond(200, "x", {"cf-meta-ip: ../%2e%2e/x?y=1#z"});
            return true;
        };
        c.status = "Measured";
        c.identity = 1;
        c.provider = "Location ISP";
    }
    return c;
}

} // namespace

class TestFaultMatrix : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void faults_data()
    {
        QTest::addColumn<QString>("name");
        for (const char *name :
             {"self-signed certificate", "expired certificate", "certificate for another host",
              "redirect to plain http", "garbage status line", "two different Content-Length headers",
              "200 KiB header", "body shorter than announced", "reset mid-body", "endless body on a lookup",
              "lookup answer of 10 MiB", "deeply nested JSON", "invalid UTF-8", "slow drip",
              "short answer on a lane", "endless body on a lane", "head drips a line at a time",
              "identity body a byte at a time",
              "never answers: probe", "never answers: download", "never answers: upload",
              "never answers: identity", "identity header with CR", "identity header with /, ? and %"}) {
            QTest::newRow(name) << QString(name);
        }
    }
    void faults()
    {
        QFETCH(QString, name);
        const Case c = caseNamed(name);
        // Catches a listed name without a branch in caseNamed. An empty status is allowed outside
        // speed mode, where a completed run is checked by prefix.
        QVERIFY2(c.status.size() > 0 || c.mode != TestMode::speed, "unknown case");

        ScriptedServer server;
        bool ready = false;
        switch (c.tls) {
        case Tls::trusted:
        case Tls::untrustedCa:
            ready = server.enableTls(allHosts);
            break;
        case Tls::expired:
            ready = server.enableExpiredTls(allHosts);
            break;
        case Tls::otherHost:
            // The routes still cover allHosts, so the client reaches the server and meets a
            // certificate with the wrong name.
            ready = server.enableTls({"unrelated.example"});
            break;
        }
        QVERIFY(ready);
        // c can be captured by reference because it is declared before server and so is destroyed
        // after it.
        server.handler = [&c](std::shared_ptr<Exchange> exchange) {
            if (!c.fault || !c.fault(exchange)) {
                answerNormally(exchange);
            }
        };
        ClientOptions limits;
        limits.headLimit = 4000ms;
        limits.probeHeadLimit = 1000ms;
        limits.stallLimit = 8000ms;
        limits.lookupLimit = 1000ms;
        limits.requestLimit = 3000ms;
        // The limits have to be set before this call, which takes them and returns the options the
        // client is built with.
        ClientOptions options = server.routeTo(allHosts, limits);
        if (c.tls == Tls::untrustedCa) {
            options.caBundle = RefServer().caFile(); // a CA that did not sign this server's certificate
            QVERIFY(!options.caBundle.isEmpty());
        }
        HomeState state(std::make_unique<IoSpeedTestClient>(options));
        state.setTransferLimit(5000ms);
        state.setLanguage(AppLanguage::en);
        state.selectMode(c.mode);

        QElapsedTimer timer;
        timer.start();
        await(state.runTest());
        const qint64 elapsed = timer.elapsed();

        QCOMPARE(state.phase(), c.phase);
        if (c.mode != TestMode::speed && c.phase == TestPhase::complete) {
            QVERIFY(state.status().startsWith("Best route: "));
        } else {
            QCOMPARE(state.status(), c.status);
        }
        if (c.identity >= 0) {
            QCOMPARE(state.identity().online(), c.identity == 1);
        }
        if (!c.provider.isEmpty()) {
            QCOMPARE(state.identity().provider().value_or("<none>"), c.provider);
        }
        // The clock covers runTest alone; starting the server and preparing its certificate are
        // not counted.
        QVERIFY2(elapsed < c.boundMs, qPrintable(QString("%1 ms").arg(elapsed)));
        qInfo("%s: %s in %lld ms", qPrintable(name), qPrintable(state.status()), elapsed);
    }
};

VYN_TEST_GUILESS_MAIN(TestFaultMatrix)
#include "test_fault_matrix.moc"
