/*
 * Tests the HTTP client of the speed test over real loopback sockets: statuses, time limits,
 * cancelling, progress reports, connection reuse, TLS and closing in mid-transfer. Most tests
 * script a server's answer, start a client operation and pass its task to run(), which turns the
 * known exceptions into an Outcome that can be compared. ScriptedServer handlers run on the test's
 * own event loop, so they answer only while that loop turns; ThreadedServer covers the case where
 * the test thread is blocked. A few tests use CurlMulti directly to see raw responses and
 * callbacks. Many bounds are wall-clock times, chosen so that one limit can be told from another.
 */
#include "engine/curl_multi.h"
#include "engine/speed_test_client_io.h"
#include "support/scripted_server.h"
#include "support/task_outcome.h"
#include "support/test_registry.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>
#include <QTest>

#include <qcoro/qcorotask.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <thread>
#include <utility>

#include <curl/curl.h>

using namespace std::chrono_literals;

namespace {

// Runs a client operation to its end on the event loop; the error, if any,
// comes back as its message.
template <class T>
struct Outcome {
    // Empty when one of the caught errors ended the operation; errorType is then set, and it stays
    // empty on success.
    std::optional<T> value;
    QString error;
    QString errorType;
    QUrl errorUri;
};

// Takes the task by value and moves it into await(), so a caller holding a named task must move it
// in. The four client errors become text; an exception of any other type passes through to the
// test.
template <class T>
Outcome<T> run(QCoro::Task<T> task)
{
    Outcome<T> outcome;
    try {
        outcome.value = await(std::move(task));
    } catch (const HttpError &e) {
        outcome.error = QString::fromStdString(e.what());
        outcome.errorType = "http";
        outcome.errorUri = e.uri();
    } catch (const TimeoutError &e) {
        outcome.error = QString::fromStdString(e.what());
        outcome.errorType = "timeout";
        outcome.errorUri = e.uri();
    } catch (const TransportError &e) {
        outcome.error = QString::fromStdString(e.what());
        outcome.errorType = "transport";
        outcome.errorUri = e.uri();
    } catch (const CancelledRequest &e) {
        outcome.error = QString::fromStdString(e.what());
        outcome.errorType = "cancelled";
        outcome.errorUri = e.uri();
    }
    return outcome;
}

// Shortens two limits and leaves the rest at their defaults. A silent probe ends after 0.4 s at
// the head limit, while a silent download ends after 1.5 s at the stall limit, because its own
// head limit is still 10 s.
ClientOptions fastOptions()
{
    ClientOptions options;
    options.probeHeadLimit = 400ms;
    options.stallLimit = 1500ms;
    return options;
}

// A clock that moves 12.345 ms between any two readings, with a fixed wall time.
class SteppingClock : public Clock {
public:
    // The count goes up before it is used: readings are 12,345, then 24,690 microseconds. A span
    // measured with exactly two readings is therefore 12.345 ms, and one extra reading in between
    // would make it 24.69 ms.
    std::int64_t monotonicMicros() const override { return ++readings_ * 12'345; }
    std::int64_t wallMicros() const override { return wall; }

    // Microseconds since the epoch. The non-zero last six digits would expose a stamp that had
    // been rounded to seconds or milliseconds.
    static constexpr std::int64_t wall = 1'767'225'600'123'456;

private:
    // Mutable because the clock's reading methods are const, yet each monotonic reading has to
    // advance the count.
    mutable std::int64_t readings_ = 0;
};

// Fills the body with 0 to 250 over and over, so byte 251 is 0 again. The array starts
// uninitialised, and the loop writes every byte of it.
QByteArray pattern(qsizetype size)
{
    QByteArray body(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i) {
        body[i] = char(i % 251);
    }
    return body;
}

// An HTTP/1.1 server on a thread of its own, so it answers while the test's
// thread is blocked: every request on its one connection gets a one-byte
// body, `delay` after it arrived.
class ThreadedServer {
public:
    // The listener is bound and its port read back before the thread starts, so serve() finds a
    // listening socket and url() can be used as soon as the constructor returns.
    explicit ThreadedServer(std::chrono::milliseconds delay = {}) : delay_(delay)
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        // Zeroed, so the port is 0 and bind() lets the system choose a free one; getsockname()
        // below then tells which.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr *>(&address), sizeof address);
        ::listen(listener_, 4);
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr *>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    // Shutting the sockets down wakes the thread from a blocked accept() or recv(), as closing a
    // descriptor would not reliably do. The join comes after that, or it could wait forever.
    ~ThreadedServer()
    {
        ::shutdown(listener_, SHUT_RDWR);
        const int connection = connection_.exchange(-1);
        if (connection >= 0) {
            ::shutdown(connection, SHUT_RDWR);
        }
        // The listener is closed after the join, so its descriptor number cannot be given to
        // something else while the thread may still use it.
        thread_.join();
        ::close(listener_);
    }
    // The path must bring its own leading slash, as it is placed directly behind the port.
    QUrl url(const QString &pathAndQuery) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(pathAndQuery));
    }

private:
    // Runs on thread_ and accepts a single connection; when that one ends, the thread ends too,
    // and a second connection would get no answer.
    void serve()
    {
        const int connection = ::accept(listener_, nullptr, nullptr);
        // Also the ordinary way out when the server is destroyed before a client has connected.
        if (connection < 0) {
            return;
        }
        int expected = -1;
        if (!connection_.compare_exchange_strong(expected, connection)) {
            ::close(connection);
            return;
        }
        std::string received;
        char buffer[4096];
        for (;;) {
            const auto n = ::recv(connection, buffer, sizeof buffer, 0);
            // 0 means the peer closed or the socket was shut down, a negative value an error; both
            // end the service.
            if (n <= 0) {
                break;
            }
            received.append(buffer, std::size_t(n));
            std::size_t end;
            // One read may hold several request heads or only part of one. Each complete head gets
            // its own answer, and an unfinished rest stays in the buffer until more arrives.
            // Bodies are not parsed, so this suits requests without one.
            while ((end = received.find("\r\n\r\n")) != std::string::npos) {
                received.erase(0, end + 4);
                std::this_thread::sleep_for(delay_);
                // The length sent is sizeof minus 1, which leaves out the terminating zero.
                // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a
                // SIGPIPE that would end the test program.
                static const char answer[] = "HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\nx";
                ::send(connection, answer, sizeof answer - 1, MSG_NOSIGNAL);
            }
        }
        ::close(connection);
    }

    std::chrono::milliseconds delay_;
    int listener_ = -1;
    // Written by the serving thread and taken by the destructor on another one, hence atomic; -1
    // means there is no connection.
    std::atomic<int> connection_{-1};
    quint16 port_ = 0;
    std::thread thread_;
};

// Blocks the calling thread, as a long paint or rebuild would.
void blockFor(std::chrono::milliseconds span)
{
    // Unlike QTest::qWait, this handles no events, so nothing that depends on this thread's event
    // loop moves on meanwhile.
    std::this_thread::sleep_for(span);
}

} // namespace

class TestSpeedTestClient : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void resolvesNamesWithoutBlocking()
    {
        // A blocking resolver would freeze the window while a host name is
        // looked up.
        const curl_version_info_data *info = curl_version_info(CURLVERSION_NOW);
        // curl_version_info() describes the library loaded at run time, so this also catches a
        // libcurl that was built differently from the one whose headers were used.
        QVERIFY(info->features & CURL_VERSION_ASYNCHDNS);
    }

    // Pins the defaults, since most other tests replace some of them and would not notice a
    // change.
    void productLimits()
    {
        const ClientOptions product;
        QCOMPARE(product.connectTimeout, 10000ms);
        QCOMPARE(product.headLimit, 10000ms);
        QCOMPARE(product.probeHeadLimit, 8000ms);
        QCOMPARE(product.requestLimit, 10000ms);
        QCOMPARE(product.lookupLimit, 8000ms);
        QCOMPARE(product.stallLimit, 30000ms);
        // By default no certificate bundle is named and no host is rerouted; tests set both to
        // reach a local server under a public name.
        QVERIFY(product.caBundle.isEmpty());
        QVERIFY(product.connectTo.isEmpty());
    }

    void downloadStatuses_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("bodySize");
        QTest::addColumn<QString>("error");
        QTest::newRow("200 counts the body") << 200 << 100000 << "";
        // 299 and 300 mark the edge: the whole 2xx range is a success, and a 300 without a
        // Location header is an error like 404.
        QTest::newRow("299 counts the body") << 299 << 10 << "";
        QTest::newRow("204 without body") << 204 << 0 << "";
        QTest::newRow("300") << 300 << 10 << "Download failed: 300";
        QTest::newRow("404") << 404 << 10 << "Download failed: 404";
        QTest::newRow("503") << 503 << 5000 << "Download failed: 503";
    }
    void downloadStatuses()
    {
        QFETCH(int, status);
        QFETCH(int, bodySize);
        QFETCH(QString, error);
        ScriptedServer server;
        // status and bodySize are captured by reference; they live in this function for as long as
        // the server does.
        server.handler = [&](auto exchange) { exchange->respond(status, pattern(bodySize)); };
        IoSpeedTestClient client(fastOptions());
        QList<std::int64_t> progress;
        const QUrl uri = server.url("/__down?bytes=" + QString::number(bodySize));
        // The callback is given the running total, not the size of each piece, which is why the
        // last report is compared with the whole body.
        const auto outcome = run(client.downloadBytes(uri, [&](std::int64_t total) { progress.append(total); }));

        QCOMPARE(server.requests().size(), 1);
        QCOMPARE(server.requests()[0].header("cache-control"), QByteArray("no-store"));
        QCOMPARE(server.requests()[0].method, QByteArray("GET"));
        // Counted bytes are the bytes on the wire: nothing asks for compression.
        QVERIFY(server.requests()[0].header("accept-encoding").isEmpty());
        if (error.isEmpty()) {
            QCOMPARE(outcome.value.value(), std::int64_t(bodySize));
            if (bodySize == 0) {
                // A body of no bytes is a success with the value 0, and it causes no report at
                // all, not a report of 0.
                QVERIFY(progress.isEmpty());
            } else {
                QCOMPARE(progress.last(), std::int64_t(bodySize));
                QVERIFY(std::is_sorted(progress.begin(), progress.end()));
            }
        } else {
            QCOMPARE(outcome.errorType, QString("http"));
            QCOMPARE(outcome.error, error);
            QCOMPARE(outcome.errorUri, uri);
            QVERIFY(progress.isEmpty()); // the body of a refused answer is not read
        }
    }

    void probeStatuses_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");
        QTest::newRow("200") << 200 << "";
        QTest::newRow("404 counts") << 404 << "";
        // Any answer below 500 shows that the host was reached, so 404 and 499 still give a
        // latency; the download tests treat the same 404 as a failure.
        QTest::newRow("499 counts") << 499 << "";
        QTest::newRow("500") << 500 << "Probe failed: 500";
        QTest::newRow("503") << 503 << "Probe failed: 503";
    }
    void probeStatuses()
    {
        QFETCH(int, status);
        QFETCH(QString, error);
        ScriptedServer server;
        server.handler = [&](auto exchange) {
            // The answer is held back 30 ms, which gives the measured latency a known lower bound.
            // The timer's callback holds the exchange, so it lives until it is answered.
            QTimer::singleShot(30, [exchange, status] { exchange->respond(status, "x"); });
        };
        IoSpeedTestClient client(fastOptions());
        const QUrl uri = server.url("/favicon.ico");
        const auto outcome = run(client.probeLatency(uri));
        if (error.isEmpty()) {
            QVERIFY2(outcome.value.value() >= 30.0, qPrintable(QString::number(*outcome.value)));
            QVERIFY(*outcome.value < 5000.0);
        } else {
            QCOMPARE(outcome.error, error);
            // The error carries the caller's address, without the cache stamp.
            QCOMPARE(outcome.errorUri, uri);
        }
    }

    // A probe is timed on the client's clock, as the ping series is, and
    // stamped with that clock's wall time.
    void probeUsesTheClientsClock()
    {
        ScriptedServer server;
        server.handler = [](auto exchange) { exchange->respond(204); };
        const SteppingClock clock;
        IoSpeedTestClient client(fastOptions(), clock);
        const auto outcome = run(client.probeLatency(server.url("/favicon.ico")));
        // 12.345 means the clock was read exactly twice for the timing. A failed probe shows up as
        // -1 in the comparison instead of an access to a missing value.
        QCOMPARE(outcome.value.value_or(-1.0), 12.345);
        // value(0) gives an empty request if none arrived, so the test fails on the comparison
        // rather than on an index out of range.
        QCOMPARE(QUrlQuery(server.requests().value(0).url()).queryItemValue("vynCache"),
                 QString::number(SteppingClock::wall));
    }

    // A latency sample is the network's time, not the window's: with the
    // requesting thread blocked for 100 ms while a request is on its way (a
    // long paint), the sample stays near the loopback round trip. The bound
    // leaves room for a busy machine and still tells the block apart.
    void samplesLeaveOutABlockedRequestingThread_data()
    {
        QTest::addColumn<bool>("probe");
        QTest::addColumn<int>("answerDelayMs");
        QTest::newRow("ping sample, answered at once") << false << 0;
        QTest::newRow("ping sample, answered after 5 ms") << false << 5;
        QTest::newRow("route probe, answered at once") << true << 0;
        QTest::newRow("route probe, answered after 5 ms") << true << 5;
    }
    void samplesLeaveOutABlockedRequestingThread()
    {
        QFETCH(bool, probe);
        QFETCH(int, answerDelayMs);
        ThreadedServer server{std::chrono::milliseconds(answerDelayMs)};
        IoSpeedTestClient client(fastOptions());
        const QUrl url = server.url(probe ? "/favicon.ico" : "/__down?bytes=1");
        // Both operations give a task with a time in milliseconds, so one loop can test either.
        // Calling the lambda makes a new request each time.
        const auto sample = [&] { return probe ? client.probeLatency(url) : client.timeDownload(url); };
        // The first request opens the connection; the timed ones reuse it.
        QVERIFY(run(sample()).value);
        for (int i = 0; i < 3; ++i) {
            // The task starts running when it is created, so the request is under way before the
            // thread is blocked; it is awaited only afterwards.
            auto pending = sample();
            blockFor(100ms);
            const auto outcome = run(std::move(pending));
            QVERIFY(outcome.value);
            // With a 5 ms answer the sample must lie between 5 and 55 ms. One that included the
            // block would be at least 100 ms.
            QVERIFY2(*outcome.value < answerDelayMs + 50.0, qPrintable(QString::number(*outcome.value)));
            // The lower bound guards against the opposite mistake, a sample that leaves out the
            // server's own delay.
            QVERIFY2(*outcome.value >= answerDelayMs, qPrintable(QString::number(*outcome.value)));
        }
    }

    // A ping sample fails as a download does.
    void timedDownloadStatuses_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");
        QTest::newRow("200") << 200 << "";
        // An answer without a body is still a valid sample: the time counts, not the bytes.
        QTest::newRow("204") << 204 << "";
        QTest::newRow("404") << 404 << "Download failed: 404";
        QTest::newRow("503") << 503 << "Download failed: 503";
    }
    void timedDownloadStatuses()
    {
        QFETCH(int, status);
        QFETCH(QString, error);
        ScriptedServer server;
        server.handler = [status](auto exchange) { exchange->respond(status, status == 204 ? "" : "x"); };
        IoSpeedTestClient client(fastOptions());
        const QUrl uri = server.url("/__down?bytes=1&r=0");
        const auto outcome = run(client.timeDownload(uri));
        // Compared before the value is looked at, so an unexpected failure shows its message in
        // the test log.
        QCOMPARE(outcome.error, error);
        if (error.isEmpty()) {
            QVERIFY(outcome.value && *outcome.value > 0.0 && *outcome.value < 5000.0);
            QCOMPARE(server.requests().value(0).header("cache-control"), QByteArray("no-store"));
        } else {
            QCOMPARE(outcome.errorType, QString("http"));
            QCOMPARE(outcome.errorUri, uri);
        }
    }

    void probeStampsTheQuery_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("appended after bytes") << "bytes=1" << QStringList{"bytes", "vynCache"};
        QTest::newRow("no query") << "" << QStringList{"vynCache"};
        // An existing stamp is overwritten where it stands: a=1&vynCache=5&b=2 keeps three keys in
        // their order and gains no second vynCache.
        QTest::newRow("replaced in its place")
            << "a=1&vynCache=5&b=2" << QStringList{"a", "vynCache", "b"};
    }
    void probeStampsTheQuery()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, keys);
        ScriptedServer server;
        server.handler = [](auto exchange) { exchange->respond(200); };
        IoSpeedTestClient client(fastOptions());
        // Wall time in microseconds, the unit of the stamp, taken before the probe so that it is a
        // lower bound for it.
        const auto before = std::chrono::duration_cast<std::chrono::microseconds>(
                                std::chrono::system_clock::now().time_since_epoch())
                                .count();
        // The question mark is added just for a row with a query, so the empty row tests an
        // address that has none at all.
        run(client.probeLatency(server.url("/__down" + (query.isEmpty() ? QString() : "?" + query))));
        QCOMPARE(server.requests().size(), 1);
        const QUrlQuery sent(server.requests()[0].url());
        QStringList sentKeys;
        for (const auto &[key, value] : sent.queryItems()) {
            sentKeys.append(key);
        }
        QCOMPARE(sentKeys, keys);
        if (query.startsWith("bytes")) {
            QCOMPARE(sent.queryItemValue("bytes"), QString("1"));
        }
        const qint64 stamp = sent.queryItemValue("vynCache").toLongLong();
        // The window is one minute, 60,000,000 microseconds. A stamp in milliseconds or seconds
        // would fall far below it.
        QVERIFY2(stamp >= before && stamp < before + 60'000'000, qPrintable(sent.queryItemValue("vynCache")));
        QCOMPARE(server.requests()[0].header("cache-control"), QByteArray("no-store"));
    }

    // Runs two silent requests side by side to show that each has its own limit: the probe ends at
    // 400 ms while the download goes on waiting until 1.5 s.
    void probeGivesUpOnAMissingHeadWhileADownloadWaits()
    {
        ScriptedServer server;
        server.handler = [](auto) {}; // never answers
        IoSpeedTestClient client(fastOptions());

        bool downloadEnded = false;
        QString downloadError;
        // The coroutine reaches its captures through the lambda object, so the lambda needs a name
        // and must live until the coroutine has ended; calling a temporary one would leave it with
        // dangling captures.
        auto download = [&]() -> QCoro::Task<> {
            try {
                co_await client.downloadBytes(server.url("/__down?bytes=10"));
            } catch (const TimeoutError &) {
                downloadError = "timeout";
            } catch (const std::exception &) {
                downloadError = "other";
            }
            downloadEnded = true;
        };
        // Runs up to its first wait, with the request made, and then returns; the task is kept so
        // that the download goes on beside the probe.
        auto pending = download();

        QElapsedTimer timer;
        timer.start();
        const auto probe = run(client.probeLatency(server.url("/favicon.ico")));
        QCOMPARE(probe.errorType, QString("timeout"));
        QVERIFY(timer.elapsed() >= 400);
        QVERIFY(!downloadEnded); // the download's head limit is the longer one

        // ... until its connection has carried nothing for the stall limit.
        QTRY_VERIFY_WITH_TIMEOUT(downloadEnded, 5000);
        // The wait above lasts 5 s at most, less than the download's 10 s head limit, so an end
        // within it comes from the stall limit.
        QCOMPARE(downloadError, QString("timeout"));
        QVERIFY(timer.elapsed() >= 1500);
    }

    // Every kind of request gives up on a head that does not come in time,
    // also while header lines keep trickling in (which keeps the stall
    // limit, 5 s here, from ever striking); an upload's wait starts once
    // its body is through.
    void everyRequestHasAHeadLimit_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("drip");
        // Four kinds, each silent and dripping, give eight rows.
        for (const char *kind : {"download", "timed download", "upload", "probe"}) {
            QTest::newRow(qPrintable(QString("%1, silent").arg(kind))) << QString(kind) << false;
            QTest::newRow(qPrintable(QString("%1, dripping").arg(kind))) << QString(kind) << true;
        }
    }
    void everyRequestHasAHeadLimit()
    {
        QFETCH(QString, kind);
        QFETCH(bool, drip);
        ScriptedServer server;
        QElapsedTimer sinceRequest;
        server.handler = [&](std::shared_ptr<Exchange> exchange) {
            // Started anew by each request that arrives, so it leaves out the time the client took
            // to connect and send.
            sinceRequest.start();
            if (!drip) {
                return;
            }
            exchange->sendRaw("HTTP/1.1 200 OK\r\n");
            // A complete header line every 100 ms but no blank line, so the head never ends
            // although the connection is never idle for long.
            exchange->drip("X-Drip: 1\r\n", 100);
        };
        // Starts from the defaults rather than fastOptions(), because the stall limit has to lie
        // well above both head limits for the two to be told apart.
        ClientOptions options;
        options.headLimit = 700ms;
        options.probeHeadLimit = 500ms;
        options.stallLimit = 5000ms;
        IoSpeedTestClient client(options);
        const QUrl uri = server.url("/__down?bytes=10");
        QElapsedTimer timer;
        timer.start();
        // Downloads and uploads give a byte count rather than a time, so for these just the error
        // type is carried over.
        Outcome<double> outcome;
        if (kind == "download") {
            const auto got = run(client.downloadBytes(uri));
            outcome.errorType = got.errorType;
        } else if (kind == "upload") {
            const auto got = run(client.uploadBytes(server.url("/__up"), QByteArray(200'000, 'u'), [](std::int64_t) {}));
            outcome.errorType = got.errorType;
        } else if (kind == "timed download") {
            outcome = run(client.timeDownload(uri));
        } else {
            outcome = run(client.probeLatency(uri));
        }
        QCOMPARE(outcome.errorType, QString("timeout"));
        // A probe has to end between 450 ms after its request arrived and 1100 ms in all, the
        // other kinds between 650 and 1300 ms. The 50 ms allow for the two timers starting at
        // different moments.
        const qint64 limit = kind == "probe" ? 500 : 700;
        // Counted from the request (for the upload, its whole body) reaching the server.
        QVERIFY2(sinceRequest.elapsed() >= limit - 50 && timer.elapsed() < limit + 600,
                 qPrintable(QString("%1 ms after the request, %2 in all").arg(sinceRequest.elapsed()).arg(timer.elapsed())));
    }

    // A small request ends within its time in all, however its body comes:
    // a ping sample, a probe and the identity request (which then knows no
    // identity, as for any failure).
    void smallRequestsEndWithinTheirTime_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("timed download") << "timed download";
        QTest::newRow("probe") << "probe";
        QTest::newRow("identity") << "identity";
    }
    void smallRequestsEndWithinTheirTime()
    {
        QFETCH(QString, kind);
        ScriptedServer server;
        server.handler = [&](std::shared_ptr<Exchange> exchange) {
            // The head is complete and already names an address, so the head limit is met and a
            // lookup that ignored the unfinished body would report an identity.
            exchange->sendRaw("HTTP/1.1 200 OK\r\ncf-meta-ip: 203.0.113.7\r\nContent-Length: 100\r\n\r\n");
            // At one byte each 100 ms, the 100 announced bytes would take about 10 s. The gaps
            // stay far below the stall limit, which leaves the 900 ms for the whole request to end
            // it.
            exchange->drip("x", 100);
        };
        ClientOptions options;
        options.requestLimit = 900ms;
        options.stallLimit = 5000ms;
        IoSpeedTestClient client(options);
        const QUrl uri = server.url("/__down?bytes=100");
        QElapsedTimer timer;
        timer.start();
        if (kind == "identity") {
            const NetworkIdentity identity = await(client.fetchNetworkIdentity(uri));
            // The identity request reports no error to its caller; a failure comes back as an
            // identity that is not online.
            QVERIFY(!identity.online());
        } else {
            const auto outcome = run(kind == "probe" ? client.probeLatency(uri) : client.timeDownload(uri));
            QCOMPARE(outcome.errorType, QString("timeout"));
        }
        QVERIFY2(timer.elapsed() >= 850 && timer.elapsed() < 1500, qPrintable(QString::number(timer.elapsed())));
    }

    // One cancel ends every request made with it, whatever each is waiting
    // for, and the client goes on serving new requests.
    void oneCancelEndsEveryRequestMadeWithIt()
    {
        ScriptedServer server;
        // Read by the handler at every request, so setting it to true later makes the same server
        // answer.
        bool answer = false;
        server.handler = [&](std::shared_ptr<Exchange> exchange) {
            if (answer) {
                exchange->respond(200, "x");
            } else if (exchange->request().url().path() == "/slow") {
                exchange->respondInPart(10'000'000, QByteArray(1000, 'b'));
            }
        };
        IoSpeedTestClient client(fastOptions());
        auto cancel = std::make_shared<RequestCancel>();
        // Requests with the child token must end when the parent is cancelled. Two of the four use
        // the child and two the parent, so both ways are covered.
        auto child = RequestCancel::childOf(cancel);
        QStringList ended;
        int progressAfterCancel = 0;
        // Name and task are taken by value, so they live in the coroutine's frame after the call
        // returns; references to temporaries would dangle at the first wait.
        auto note = [&](QString name, auto task) -> QCoro::Task<> {
            try {
                co_await std::move(task);
                ended.append(name + ": value");
            } catch (const CancelledRequest &) {
                ended.append(name + ": cancelled");
            } catch (const std::exception &) {
                ended.append(name + ": failed");
            }
        };
        // cancelled() adds 1 for each report that comes after the cancel and 0 for one before it,
        // so the sum has to stay 0.
        auto progress = [&](std::int64_t) { progressAfterCancel += cancel->cancelled(); };
        auto a = note("body", client.downloadBytes(server.url("/slow"), progress, cancel));
        auto b = note("head", client.downloadBytes(server.url("/silent"), {}, child));
        auto c = note("probe", client.probeLatency(server.url("/silent"), cancel));
        auto d = note("upload", client.uploadBytes(server.url("/up"), QByteArray(100'000, 'u'), progress, child));
        // Cancelling waits until all four requests are at the server, so each is caught in its own
        // kind of wait and not while it connects.
        QTRY_COMPARE(server.requests().size(), 4);
        QElapsedTimer timer;
        timer.start();
        cancel->cancel();
        QTRY_COMPARE(ended.size(), 4);
        // 200 ms is half the probe's head limit of 400 ms, so no time limit can have ended the
        // requests in place of the cancel.
        QVERIFY2(timer.elapsed() < 200, qPrintable(QString::number(timer.elapsed())));
        // The order in which the cancelled requests end is not part of the rule, so it is sorted
        // away.
        ended.sort();
        QCOMPARE(ended, (QStringList{"body: cancelled", "head: cancelled", "probe: cancelled", "upload: cancelled"}));
        QCOMPARE(progressAfterCancel, 0);
        // A request made with a cancelled token ends at once.
        const auto late = run(client.timeDownload(server.url("/silent"), cancel));
        QCOMPARE(late.errorType, QString("cancelled"));
        answer = true;
        QVERIFY(run(client.timeDownload(server.url("/x"))).value.has_value());
    }

    // Uses the untouched defaults and really waits the eight seconds. The upper bound of 9.5 s
    // stays below the 10 s of the general head limit.
    void probeHeadLimitIsEightSeconds()
    {
        ScriptedServer server;
        server.handler = [](auto) {};
        IoSpeedTestClient client(ClientOptions{});
        QElapsedTimer timer;
        timer.start();
        const auto probe = run(client.probeLatency(server.url("/favicon.ico")));
        QCOMPARE(probe.errorType, QString("timeout"));
        QVERIFY2(timer.elapsed() >= 8000 && timer.elapsed() < 9500, qPrintable(QString::number(timer.elapsed())));
    }

    // The head limit holds for the request a redirect leads to as well: a
    // target that sends the probe on to a silent host fails at the head
    // limit, not at the much longer stall limit.
    void probeHeadLimitHoldsAfterARedirect_data()
    {
        QTest::addColumn<QByteArray>("stall");
        QTest::newRow("nothing at all") << QByteArray();
        // A status line starts the head but does not finish it, so the limit must run until the
        // whole head is in, not just until its first bytes.
        QTest::newRow("a status line only") << QByteArray("HTTP/1.1 200 OK\r\n");
    }
    void probeHeadLimitHoldsAfterARedirect()
    {
        QFETCH(QByteArray, stall);
        ScriptedServer server;
        QVERIFY(server.enableTls({"www.pubg.com"}));
        server.handler = [stall](auto exchange) {
            // The first request is sent on to /silent; the second one, for that path, gets the
            // row's bytes or nothing.
            if (exchange->request().url().path() == "/favicon.ico") {
                exchange->respond(302, {}, {"Location: https://www.pubg.com/silent"});
            } else if (!stall.isEmpty()) {
                exchange->sendRaw(stall);
            }
        };
        IoSpeedTestClient client(server.routeTo({"www.pubg.com"}, fastOptions()));
        QElapsedTimer timer;
        timer.start();
        const auto probe = run(client.probeLatency(QUrl("https://www.pubg.com/favicon.ico")));
        QCOMPARE(server.requests().size(), 2);
        QCOMPARE(probe.errorType, QString("timeout"));
        // The message tells the head limit apart from the other limits, which end a request with
        // the same error type.
        QCOMPARE(probe.error, QString("no response head in time"));
        QVERIFY2(timer.elapsed() < 1500, qPrintable(QString::number(timer.elapsed())));
    }

    void slowButMovingTransferIsNeverCut()
    {
        ScriptedServer server;
        server.handler = [](auto exchange) {
            exchange->sendRaw("HTTP/1.1 200 OK\r\nContent-Length: 8\r\n\r\n");
            // The timer is its own context object and deletes itself after the eighth byte. Its
            // callback owns the exchange, which therefore lives exactly as long as bytes are still
            // to be sent.
            auto *drip = new QTimer;
            QObject::connect(drip, &QTimer::timeout, drip, [exchange, drip, sent = 0]() mutable {
                exchange->sendRaw("x");
                if (++sent == 8) {
                    drip->deleteLater();
                }
            });
            drip->start(400); // 3.2 s in all, each gap well inside the 1.5 s limit
        };
        IoSpeedTestClient client(fastOptions());
        // The 3.2 s in all are more than twice the stall limit, so the transfer passes only if
        // each byte starts that limit afresh.
        const auto outcome = run(client.downloadBytes(server.url("/__down?bytes=8")));
        QCOMPARE(outcome.error, QString());
        QCOMPARE(outcome.value.value(), std::int64_t(8));
    }

    void stalledBodyFails()
    {
        ScriptedServer server;
        server.handler = [](auto exchange) {
            exchange->sendRaw("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" + QByteArray(100, 'x'));
        };
        IoSpeedTestClient client(fastOptions());
        std::int64_t seen = 0;
        const auto outcome =
            run(client.downloadBytes(server.url("/__down?bytes=1000"), [&](std::int64_t total) { seen = total; }));
        QCOMPARE(outcome.errorType, QString("timeout"));
        // The 100 bytes that came were reported, yet the operation ends in an error: a partial
        // count is never returned as the result.
        QCOMPARE(seen, std::int64_t(100));
    }

    void uploadPostsThePayloadAndCountsItUp()
    {
        ScriptedServer server;
        server.handler = [](auto exchange) { exchange->respond(200, "ok"); };
        IoSpeedTestClient client(fastOptions());
        QByteArray payload(8'388'608, Qt::Uninitialized);
        for (qsizetype i = 0; i < payload.size(); ++i) {
            // Values run from 11 to 17, so the start of the body can be recognised at the server
            // and differs from a zeroed buffer.
            payload[i] = char(i % 7 + 11);
        }
        QList<std::int64_t> progress;
        const auto outcome = run(client.uploadBytes(server.url("/__up?cacheBust=1&lane=0"), payload,
                                                    [&](std::int64_t sent) { progress.append(sent); }));
        QCOMPARE(outcome.value.value(), std::int64_t(8'388'608));
        // A running count that only grows, up to the whole payload.
        QVERIFY(!progress.isEmpty());
        // Strictly growing: a report that repeats the previous count fails as well.
        for (int i = 1; i < progress.size(); ++i) {
            QVERIFY(progress[i] > progress[i - 1]);
        }
        QCOMPARE(progress.last(), std::int64_t(8'388'608));
        const ReceivedRequest &request = server.requests().value(0);
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.bodyBytes, qint64(8'388'608));
        // The server's record of the body's beginning is compared with the first 64 bytes; the
        // length is checked separately.
        QCOMPARE(request.bodyStart, payload.left(64));
        QCOMPARE(request.header("content-type"), QByteArray("application/octet-stream"));
        QCOMPARE(request.header("content-length"), QByteArray("8388608"));
        // For a large POST libcurl would by default send Expect: 100-continue and wait for the
        // server's go-ahead, which would add to the measured time.
        QVERIFY(request.header("expect").isEmpty());
    }

    // The upload's progress follows what the other end has taken, not what
    // the socket's send buffer swallowed: against a peer that reads about
    // 1 MB a second, no report runs further ahead of it than the buffers
    // between them (its receive buffer of 64 KiB, doubled by the kernel,
    // and its reader's own 64 KiB), where the send buffer alone would hold
    // megabytes.
    void uploadProgressFollowsWhatThePeerTakes_data()
    {
        QTest::addColumn<bool>("reused");
        QTest::newRow("new connection") << false;
        // The connection of an earlier request: libcurl names no new socket for it.
        QTest::newRow("reused connection") << true;
    }
    void uploadProgressFollowsWhatThePeerTakes()
    {
        QFETCH(bool, reused);
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        const int receiveBuffer = 65536;
        // Set on the listening socket because accepted connections inherit it; setting it after
        // the accept would be too late for the window agreed at connection start.
        QCOMPARE(::setsockopt(int(server.socketDescriptor()), SOL_SOCKET, SO_RCVBUF, &receiveBuffer,
                              sizeof receiveBuffer),
                 0);
        const qint64 payloadSize = 3 * 1024 * 1024;
        // Counts the bytes of the request head as well as the body, so the measured lead comes out
        // smaller by the size of the head.
        qint64 taken = 0;
        bool answeredGet = !reused;
        int connections = 0;
        QTimer reader;
        QObject::connect(&server, &QTcpServer::newConnection, [&] {
            QTcpSocket *socket = server.nextPendingConnection();
            ++connections;
            // Qt would otherwise read without bound into its own buffer, and the kernel's buffer
            // would never fill up and slow the sender.
            socket->setReadBufferSize(65536);
            // The socket is the context object, so the callback is disconnected when the socket is
            // destroyed.
            QObject::connect(&reader, &QTimer::timeout, socket, [&, socket] {
                if (!answeredGet) {
                    // The earlier request: a GET, answered at once.
                    if (socket->readAll().contains("\r\n\r\n")) {
                        answeredGet = true;
                        socket->write("HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\nx");
                    }
                    return;
                }
                // At most 64 KiB each 60 ms, about 1.09 MB a second; the 3 MiB payload takes 48
                // full reads, nearly 3 s.
                taken += socket->read(65536).size();
                // The head and the whole body are in: answer.
                if (taken >= payloadSize + 100 && socket->bytesAvailable() == 0) {
                    socket->write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
                    reader.stop();
                }
            });
            reader.start(60);
        });
        ClientOptions options = fastOptions();
        // Raised from 1.5 s, so that the slow reader does not bring the upload near the stall
        // limit.
        options.stallLimit = 5000ms;
        IoSpeedTestClient client(options);
        const QString origin = QString("http://127.0.0.1:%1").arg(server.serverPort());
        if (reused) {
            // Opens the connection that the upload then takes over, and turns answeredGet to true
            // on the way.
            QCOMPARE(run(client.downloadBytes(QUrl(origin + "/__down?bytes=1"))).value, std::int64_t(1));
        }
        qint64 furthestAhead = 0;
        QList<std::int64_t> progress;
        const auto outcome = run(client.uploadBytes(QUrl(origin + "/__up"), QByteArray(payloadSize, 'u'),
                                                    [&](std::int64_t sent) {
                                                        progress.append(sent);
                                                        // The report of the full length is left out; the
                                                        // lead is measured on the running counts before it.
                                                        if (sent < payloadSize) {
                                                            furthestAhead = std::max(furthestAhead, sent - taken);
                                                        }
                                                    }));
        QVERIFY2(outcome.value.has_value(), qPrintable(outcome.errorType + ": " + outcome.error));
        QCOMPARE(*outcome.value, payloadSize);
        // In the reused row this shows that the upload really travelled on the connection of the
        // GET.
        QCOMPARE(connections, 1);
        QCOMPARE(progress.last(), payloadSize);
        // The buffers named above add up to 128 + 64 = 192 KiB. The bound of 512 KiB leaves room
        // beyond that and is still a sixth of the payload.
        QVERIFY2(furthestAhead <= 512 * 1024, qPrintable(QString("%1 bytes ahead").arg(furthestAhead)));
    }

    void uploadProgressEndsAtTheLength()
    {
        ScriptedServer server;
        server.handler = [](auto exchange) { exchange->respond(201); };
        IoSpeedTestClient client(fastOptions());
        QList<std::int64_t> progress;
        // 2 * 65,536 + 10 = 131,082 bytes: not a multiple of 64 KiB, so a count that moved in
        // whole blocks would miss the last ten.
        const auto outcome = run(client.uploadBytes(server.url("/__up"), QByteArray(65'536 * 2 + 10, 'a'),
                                                    [&](std::int64_t sent) { progress.append(sent); }));
        QCOMPARE(outcome.value.value(), std::int64_t(131'082));
        QVERIFY(!progress.isEmpty());
        QCOMPARE(progress.last(), std::int64_t(131'082));

        progress.clear();
        // An empty payload is a valid upload: it returns 0 and makes no report.
        const auto empty = run(client.uploadBytes(server.url("/__up"), QByteArray(),
                                                  [&](std::int64_t sent) { progress.append(sent); }));
        QCOMPARE(empty.value.value(), std::int64_t(0));
        QVERIFY(progress.isEmpty());
    }

    // A refusal gives an error even though the body was sent; the error keeps the caller's address
    // with its query.
    void uploadRefused()
    {
        ScriptedServer server;
        server.handler = [](auto exchange) { exchange->respond(403, "no"); };
        IoSpeedTestClient client(fastOptions());
        const QUrl uri = server.url("/__up?lane=1");
        const auto outcome = run(client.uploadBytes(uri, QByteArray(100'000, 'a'), [](std::int64_t) {}));
        QCOMPARE(outcome.errorType, QString("http"));
        QCOMPARE(outcome.error, QString("Upload failed: 403"));
        QCOMPARE(outcome.errorUri, uri);
    }

    void brokenAnswers_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("resetAfter");
        QTest::newRow("reset mid-body")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + QByteArray(5000, 'x')) << true;
        // Announces 100,000 bytes and delivers three. Accepting the three as a short body would
        // hide a broken transfer.
        QTest::newRow("closed before the announced length")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\nConnection: close\r\n\r\nabc") << true;
        QTest::newRow("garbage status line") << QByteArray("GARBAGE\r\n\r\n") << true;
        QTest::newRow("closed without answer") << QByteArray() << true;
    }
    void brokenAnswers()
    {
        QFETCH(QByteArray, answer);
        ScriptedServer server;
        server.handler = [&](auto exchange) {
            exchange->sendRaw(answer);
            // The 50 ms let the bytes reach the client before the connection is aborted, so the
            // row's answer is really seen.
            QTimer::singleShot(50, [exchange] { exchange->abort(); });
        };
        IoSpeedTestClient client(fastOptions());
        const auto outcome = run(client.downloadBytes(server.url("/__down?bytes=100000")));
        QCOMPARE(outcome.errorType, QString("transport"));
        QVERIFY(!outcome.error.isEmpty());

        // The client keeps working after any failure.
        server.handler = [](auto exchange) { exchange->respond(200, "fine"); };
        // Uses the same client as the failed request, and the four bytes are the length of "fine".
        QCOMPARE(run(client.downloadBytes(server.url("/__down?bytes=4"))).value.value(), std::int64_t(4));
    }

    void refusedPort()
    {
        quint16 port = 0;
        {
            // Listening on port 0 yields a free port; the server is gone at the end of this block,
            // so nothing listens there when the client connects.
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
            port = probe.serverPort();
        }
        IoSpeedTestClient client(fastOptions());
        const auto outcome = run(client.downloadBytes(QUrl(QString("http://127.0.0.1:%1/__down").arg(port))));
        QCOMPARE(outcome.errorType, QString("transport"));
    }

    void parallelRequestsGetConnectionsOfTheirOwnAndIdleOnesAreReused()
    {
        ScriptedServer server;
        int waiting = 0;
        QList<std::shared_ptr<Exchange>> held;
        // Answer only once all eight are in, so no request can ride on a
        // connection another one has finished with.
        server.handler = [&](auto exchange) {
            // Must be checked first: the count is past eight by then, so a later request would be
            // held and never answered.
            if (exchange->request().target.startsWith("/later")) {
                exchange->respond(200, "z");
                return;
            }
            held.append(exchange);
            if (++waiting == 8) {
                for (const auto &e : held) {
                    e->respond(200, QByteArray(200'000, 'y'));
                }
            }
        };
        IoSpeedTestClient client(fastOptions());
        auto lanes = [&]() -> QCoro::Task<std::int64_t> {
            std::vector<QCoro::Task<std::int64_t>> tasks;
            for (int lane = 0; lane < 8; ++lane) {
                // Each task sends its request as it is created, so all eight are under way before
                // the first is awaited. Awaiting one at a time here would hang, since the server
                // answers none until it has eight.
                tasks.push_back(client.downloadBytes(server.url(QString("/__down?lane=%1").arg(lane))));
            }
            std::int64_t sum = 0;
            for (auto &task : tasks) {
                sum += co_await task;
            }
            co_return sum;
        };
        QCOMPARE(await(lanes()), std::int64_t(8 * 200'000));
        QCOMPARE(server.connections(), 8);
        QSet<int> used;
        for (const auto &request : server.requests()) {
            used.insert(request.connection);
        }
        QCOMPARE(used.size(), 8);

        QCOMPARE(run(client.downloadBytes(server.url("/later"))).value.value(), std::int64_t(1));
        // Still eight connections after the ninth request, so it took over an idle one.
        QCOMPARE(server.connections(), 8);
        QVERIFY(server.requests().last().connection <= 8);
    }

    void certificateMustBeTrusted()
    {
        ScriptedServer server;
        QVERIFY(server.enableTls({"speed.cloudflare.com"}));
        server.handler = [](auto exchange) { exchange->respond(200, "secure"); };
        const QUrl publicUrl("https://speed.cloudflare.com/__down?bytes=6");
        // libcurl's connect-to form, host:port:connect-host:connect-port. Just the connection is
        // redirected; the certificate is still checked against the name in the address.
        const QString route = QString("speed.cloudflare.com:443:127.0.0.1:%1").arg(server.port());

        ClientOptions untrusted = fastOptions();
        untrusted.connectTo = {route};
        IoSpeedTestClient refusing(untrusted);
        const auto refused = run(refusing.downloadBytes(publicUrl));
        QCOMPARE(refused.errorType, QString("transport"));
        // The handshake already fails, so no HTTP request is sent to a server that could not prove
        // its name.
        QVERIFY(server.requests().isEmpty());

        ClientOptions trusted = untrusted;
        trusted.caBundle = server.certificateFile();
        IoSpeedTestClient trusting(trusted);
        QCOMPARE(run(trusting.downloadBytes(publicUrl)).value.value(), std::int64_t(6));

        // The name must match the certificate even when the CA is trusted.
        ClientOptions wrongHost = trusted;
        wrongHost.connectTo = {QString("www.google.com:443:127.0.0.1:%1").arg(server.port())};
        IoSpeedTestClient strict(wrongHost);
        QCOMPARE(run(strict.downloadBytes(QUrl("https://www.google.com/favicon.ico"))).errorType,
                 QString("transport"));
    }

    void redirectsStayOnHttps()
    {
        ScriptedServer server;
        QVERIFY(server.enableTls({"speed.cloudflare.com"}));
        // Two targets redirect, one within HTTPS and one down to plain HTTP; everything else gets
        // the final answer.
        server.handler = [](auto exchange) {
            const QByteArray target = exchange->request().target;
            if (target == "/to-https") {
                exchange->respond(302, {}, {"Location: https://speed.cloudflare.com/final"});
            } else if (target == "/to-http") {
                exchange->respond(302, {}, {"Location: http://speed.cloudflare.com/final"});
            } else {
                exchange->respond(200, "final!");
            }
        };
        ClientOptions options = fastOptions();
        options.caBundle = server.certificateFile();
        options.connectTo = {QString("speed.cloudflare.com:443:127.0.0.1:%1").arg(server.port())};
        IoSpeedTestClient client(options);
        // Six is the length of "final!", so the redirect was followed and its own answer is not
        // counted.
        QCOMPARE(run(client.downloadBytes(QUrl("https://speed.cloudflare.com/to-https"))).value.value(),
                 std::int64_t(6));
        QCOMPARE(run(client.downloadBytes(QUrl("https://speed.cloudflare.com/to-http"))).errorType,
                 QString("transport"));
    }

    // A callback that lets the event loop turn (a progress report that
    // waits) must not cost the other transfers their events: what arrives
    // meanwhile is acted on once libcurl's call returns, and the socket's
    // notifier does not fire again and again in the meantime.
    void eventsDuringACallbackWaitTheirTurn()
    {
        ScriptedServer server;
        server.handler = [](auto exchange) {
            if (exchange->request().target == "/late") {
                QTimer::singleShot(100, [exchange] { exchange->respond(200, pattern(5000)); });
            } else {
                exchange->respond(200, pattern(5000));
            }
        };
        CurlMulti http(fastOptions());
        HttpRequest late;
        late.url = server.url("/late");
        // Performing starts the transfer at once; the task is kept and awaited after the first
        // request has finished.
        auto lateDone = http.perform(late);
        QTest::qWait(20); // the late request is on its way before the waiting callback starts

        std::clock_t cpuInCallback = 0;
        bool waited = false;
        HttpRequest first;
        first.url = server.url("/first");
        first.onBodyProgress = [&](std::int64_t) {
            // exchange() returns the old value, so the first report waits and any later one
            // returns immediately, also one that arrives during the wait.
            if (std::exchange(waited, true)) {
                return;
            }
            // clock() counts the processor time of the process, not elapsed time. A proper wait
            // costs next to nothing, while a notifier firing without pause would use up much of
            // the 600 ms.
            const std::clock_t start = std::clock();
            QTest::qWait(600); // the late answer arrives meanwhile
            cpuInCallback = std::clock() - start;
        };
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(await(http.perform(first)).bodyBytes, std::int64_t(5000));
        QCOMPARE(await(std::move(lateDone)).bodyBytes, std::int64_t(5000));
        QVERIFY(waited);
        // 600 ms go to the wait in the callback. The bound lies below the 1.5 s stall limit, so
        // the late transfer cannot have been woken by that limit instead of its data.
        QVERIFY2(timer.elapsed() < 1400, qPrintable(QString::number(timer.elapsed())));
        const double cpuMs = 1000.0 * double(cpuInCallback) / CLOCKS_PER_SEC;
        QVERIFY2(cpuMs < 150.0, qPrintable(QString("%1 ms of CPU while the callback waited").arg(cpuMs)));
    }

    // Progress and results come on the requesting thread, every transfer's
    // reports in order and all of them before its result; a report that
    // throws ends its transfer at once and no report follows it.
    void progressComesInOrderBeforeTheResult_data()
    {
        QTest::addColumn<bool>("upload");
        QTest::addColumn<int>("throwAt");
        // throwAt is the index of the report that throws, from 0; -1 means none does. The value 2
        // lets two reports pass and throws in the third.
        QTest::newRow("download") << false << -1;
        QTest::newRow("upload") << true << -1;
        QTest::newRow("download, a report throws") << false << 2;
        // On loopback the acknowledgements come in a few large steps.
        QTest::newRow("upload, a report throws") << true << 0;
    }
    void progressComesInOrderBeforeTheResult()
    {
        QFETCH(bool, upload);
        QFETCH(int, throwAt);
        ScriptedServer server;
        server.handler = [](auto exchange) {
            if (exchange->request().method == "POST") {
                exchange->respond(200, "ok");
                return;
            }
            // Sent in pieces, so the body comes in many chunks.
            exchange->sendRaw("HTTP/1.1 200 OK\r\nContent-Length: 400000\r\n\r\n");
            // Twenty pieces of 20,000 bytes, 5 ms apart, make up exactly the announced 400,000.
            for (int i = 0; i < 20; ++i) {
                QTimer::singleShot(5 * i, [exchange] { exchange->sendRaw(pattern(20000)); });
            }
        };
        CurlMulti http(fastOptions());
        HttpRequest request;
        request.url = server.url(upload ? "/__up" : "/__down");
        request.post = upload;
        // 20 * 65,536 = 1,310,720 bytes for an upload; a download sends an empty body.
        request.body = pattern(upload ? 20 * 65536 : 0);
        QList<std::int64_t> reports;
        bool wrongThread = false;
        bool ended = false;
        bool reportAfterEnd = false;
        ProgressCallback onProgress = [&](std::int64_t bytes) {
            // The findings are gathered in flags and checked later, because a QVERIFY in this
            // callback would only return from the callback and not end the test.
            wrongThread |= QThread::currentThread() != QCoreApplication::instance()->thread();
            reportAfterEnd |= ended;
            reports.append(bytes);
            // The report was just appended, so its index is the size minus 1, at least 0, and a
            // throwAt of -1 is never met.
            if (reports.size() - 1 == throwAt) {
                throw std::runtime_error("stop");
            }
        };
        (upload ? request.onUploadProgress : request.onBodyProgress) = onProgress;
        QString failure;
        try {
            const HttpResponse response = await(http.perform(request));
            QCOMPARE(response.status, 200);
        } catch (const TransportError &error) {
            failure = error.what();
        }
        // Set once the result is known and followed by a wait, so a report still in the queue is
        // caught by reportAfterEnd.
        ended = true;
        QTest::qWait(100); // anything still queued would come now
        QVERIFY(!wrongThread);
        QVERIFY(!reportAfterEnd);
        QVERIFY(std::is_sorted(reports.begin(), reports.end()));
        if (throwAt >= 0) {
            // The caller gets the client's own message, not the "stop" that the callback threw.
            QCOMPARE(failure, QString("a progress callback failed"));
            // The report that throws is the last: with throwAt 2 there are exactly three.
            QCOMPARE(reports.size(), throwAt + 1);
        } else {
            QVERIFY(failure.isEmpty());
            QCOMPARE(reports.last(), std::int64_t(upload ? 20 * 65536 : 400000));
        }
    }

    // Closing the client while a body streams in: the request ends as
    // closed, and no report reaches the caller once the client is gone.
    void closingTheClientMidBodyStopsItsReports()
    {
        ScriptedServer server;
        server.handler = [](auto exchange) {
            // Announces 100 MB but sends 40 * 50,000 bytes, 2 MB over about 200 ms, so the
            // transfer cannot finish before the client is closed.
            exchange->sendRaw("HTTP/1.1 200 OK\r\nContent-Length: 100000000\r\n\r\n");
            for (int i = 0; i < 40; ++i) {
                QTimer::singleShot(5 * i, [exchange] { exchange->sendRaw(pattern(50000)); });
            }
        };
        auto client = std::make_unique<IoSpeedTestClient>(fastOptions());
        int reports = 0;
        QString ended;
        auto download = [&]() -> QCoro::Task<> {
            try {
                co_await client->downloadBytes(server.url("/__down"), [&](std::int64_t) { ++reports; });
                ended = "value";
            } catch (const TransportError &) {
                ended = "transport";
            }
        };
        auto pending = download();
        // Two reports show that the body is streaming, so the client is closed in the middle of it
        // and not while it waits for a head.
        QTRY_VERIFY(reports >= 2);
        // Reports already on their way to this thread, too.
        QTest::qWait(20);
        // The client is destroyed while the download coroutine is still suspended; that coroutine
        // must be resumed with an error, not left hanging.
        client.reset();
        const int atClose = reports;
        QTRY_COMPARE(ended, QString("transport"));
        // Gives reports that were still queued a chance to run, which would raise the count above
        // atClose.
        QTest::qWait(100);
        QCOMPARE(reports, atClose);
    }

    void textBodiesAreCapped()
    {
        ScriptedServer server;
        server.handler = [](auto exchange) {
            // The cap on a kept body lies somewhere between these two sizes: 1,000 bytes pass and
            // 2,000,000 do not.
            const bool big = exchange->request().target == "/big";
            exchange->respond(200, QByteArray(big ? 2'000'000 : 1000, 'j'),
                              {"X-Meta: one", "X-Meta: two"});
        };
        CurlMulti http(fastOptions());
        HttpRequest small;
        small.url = server.url("/small");
        small.keepBody = true;
        const HttpResponse response = await(http.perform(small));
        QCOMPARE(response.body.size(), 1000);
        // Repeated headers are all kept, in order, so duplicates can be told.
        QList<QByteArray> metas;
        for (const auto &[name, value] : response.headers) {
            // The server sends X-Meta, but the client hands names over in lower case, so they have
            // to be looked up that way.
            if (name == "x-meta") {
                metas.append(value);
            }
        }
        QCOMPARE(metas, (QList<QByteArray>{"one", "two"}));

        // Copied from small, so keepBody is set here too; the two requests differ in their address
        // alone.
        HttpRequest big = small;
        big.url = server.url("/big");
        bool failed = false;
        try {
            await(http.perform(big));
        } catch (const TransportError &) {
            failed = true;
        }
        // A body over the cap is an error, so a caller never takes a cut-off text for a whole one.
        QVERIFY(failed);
    }

    void cancelEndsATimedSample_data()
    {
        QTest::addColumn<int>("cancelAfterMs"); // -1: before the request
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QString>("errorType");
        QTest::newRow("cancelled before it is made") << -1 << true << "cancelled";
        QTest::newRow("cancelled while the server is silent") << 100 << false << "cancelled";
        // On loopback the answer comes long before the 300 ms, so the cancel meets a finished
        // request and has to have no effect on its result.
        QTest::newRow("a cancel after the answer changes nothing") << 300 << true << "";
    }
    void cancelEndsATimedSample()
    {
        QFETCH(int, cancelAfterMs);
        QFETCH(bool, answer);
        QFETCH(QString, errorType);
        ScriptedServer server;
        server.handler = [&](auto exchange) {
            if (answer) {
                exchange->respond(200, "x");
            }
        };
        IoSpeedTestClient client(fastOptions());
        const QUrl uri = server.url("/__down?bytes=1");
        auto cancel = std::make_shared<RequestCancel>();
        if (cancelAfterMs < 0) {
            cancel->cancel();
        } else {
            // The callback holds the token by shared pointer, so it is valid even if the request
            // has dropped it by then.
            QTimer::singleShot(cancelAfterMs, [cancel] { cancel->cancel(); });
        }
        QElapsedTimer elapsed;
        elapsed.start();
        const auto outcome = run(client.timeDownload(uri, cancel));
        QCOMPARE(outcome.errorType, errorType);
        if (!errorType.isEmpty()) {
            QCOMPARE(outcome.errorUri, uri);
            // Ended by the cancel, not by the stall limit (1.5 s here).
            QVERIFY2(elapsed.elapsed() < 1000, qPrintable(QString::number(elapsed.elapsed())));
        }
        // The client goes on: the next sample is answered.
        answer = true;
        // Waits until a cancel due later has fired as well, so the next sample is made after it in
        // every row. That sample is given no token, since a cancelled one would end it at once.
        QTest::qWait(cancelAfterMs < 0 ? 0 : cancelAfterMs);
        const auto next = run(client.timeDownload(uri));
        QCOMPARE(next.errorType, QString());
        QVERIFY(next.value.has_value());
    }

    // Covers a request that has no head yet, where the test above closes the client in mid-body.
    void closingTheClientEndsPendingRequests()
    {
        ScriptedServer server;
        server.handler = [](auto) {};
        auto client = std::make_unique<IoSpeedTestClient>(fastOptions());
        QString ended;
        auto download = [&]() -> QCoro::Task<> {
            try {
                co_await client->downloadBytes(server.url("/__down"));
                ended = "value";
            } catch (const TransportError &) {
                ended = "transport";
            }
        };
        auto pending = download();
        // Waits until the request has arrived, so closing meets a transfer in progress and not one
        // that is still connecting.
        QTRY_COMPARE(server.requests().size(), 1);
        client.reset();
        // The coroutine has to be resumed after the client it called is gone; without that, this
        // wait would run out.
        QTRY_COMPARE(ended, QString("transport"));
    }
};

VYN_TEST_GUILESS_MAIN(TestSpeedTestClient)
#include "test_speed_test_client.moc"
