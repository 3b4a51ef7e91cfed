/*
 * Feeds hand-written answers to the identity parsers and compares the resulting records field by
 * field. The answers are response headers, JSON bodies and a one-letter text, and each parser
 * gives either a result or nothing. Most tests are tables: a data method names the inputs and
 * expected texts, and the method of the same name runs once per row. Where one rule holds for
 * several answers, small functions hide which parser is behind a text, so a single check covers
 * the different routes. The lookup addresses built from an IP text are checked here too.
 */
#include "identity/identity_parsing.h"
#include "support/test_registry.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <functional>

using Headers = HeaderList;

namespace {

// A text as the network might send it: C0 and C1 controls, a line break and
// bidi override and isolate marks around plain letters.
const QString hostile = QStringLiteral("a\tb\r\nc\x7f\u0085d\u202Ee\u2066f");

// One text of the parsers' results, read back after `value` came in.
using ParsedText = std::function<std::optional<QString>(const QString &value)>;

// Control characters in a value are written as JSON escapes, so they survive the trip and come
// back out of the parser's own decoding.
QByteArray json(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The record that an IP information answer is applied to. City "Riyadh" or asn "25019" in a result
// therefore means that the answer left the field alone.
const NetworkIdentity known(true, QString("203.0.113.7"), QString("Riyadh"), QString("SA"), QString("25019"));

} // namespace

// Lets a test table store these functions in a column and QFETCH read them back. It has to stand
// at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(ParsedText)

class TestIdentityParsing : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void headers()
    {
        const Headers full{{"cf-meta-ip", "203.0.113.7"},
                           {"cf-meta-city", "Riyadh"},
                           {"cf-meta-country", "SA"},
                           {"cf-meta-asn", "25019"},
                           {"asn", "1"}};
        const auto identity = identityFromHeaders(full);
        QVERIFY(identity && identity->online());
        QCOMPARE(identity->ip().value(), QString("203.0.113.7"));
        QCOMPARE(identity->city().value(), QString("Riyadh"));
        QCOMPARE(identity->country().value(), QString("SA"));
        QCOMPARE(identity->asn().value(), QString("25019")); // cf-meta-asn wins over asn
        // Headers say nothing about the provider or a proxy, so both stay unknown until another
        // lookup answers.
        QVERIFY(!identity->provider() && !identity->isProxy());

        const auto fallback = identityFromHeaders({{"cf-meta-ip", "198.51.100.1"}, {"asn", "13335"}});
        QCOMPARE(fallback->asn().value(), QString("13335"));

        // An answer without a single known header still means online; it just leaves the fields
        // unknown.
        const auto bare = identityFromHeaders({});
        QVERIFY(bare && bare->online());
        QVERIFY(!bare->ip() && !bare->city() && !bare->country() && !bare->asn());
    }

    void controlCharactersAreRemoved()
    {
        // The seven marks vanish without a space in their place, so the six letters close up.
        QCOMPARE(stripControlCharacters(hostile), QString("abcdef"));
        // Arabic letters, an Arabic digit and the plain space pass unchanged: the filter goes by
        // kind of character, not by ASCII.
        QCOMPARE(stripControlCharacters(QString::fromUtf8("مزود ٢")), QString::fromUtf8("مزود ٢"));
    }

    // Every text of the identity that comes from the network reaches its
    // consumers clean, whichever answer it came from.
    void networkTextsArriveClean_data()
    {
        QTest::addColumn<ParsedText>("parsed");
        QTest::addColumn<bool>("country");
        using Field = const std::optional<QString> &(NetworkIdentity::*)() const;
        // Builds a reader for one header: it parses an answer holding just that header and returns
        // the field the member pointer selects.
        const auto header = [](const char *name, Field field) {
            // Name and field are captured by value because the table's functions run after this
            // method has returned; the name points to a string literal, which lives as long as the
            // program. The text is returned as a copy, since the record it came from ends with the
            // call.
            return ParsedText([name, field](const QString &value) -> std::optional<QString> {
                const auto identity = identityFromHeaders({{name, value.toUtf8()}});
                return identity ? (*identity.*field)() : std::nullopt;
            });
        };
        QTest::newRow("header ip") << header("cf-meta-ip", &NetworkIdentity::ip) << false;
        QTest::newRow("header city") << header("cf-meta-city", &NetworkIdentity::city) << false;
        QTest::newRow("header country") << header("cf-meta-country", &NetworkIdentity::country) << true;
        QTest::newRow("header asn") << header("cf-meta-asn", &NetworkIdentity::asn) << false;
        // Sent without cf-meta-asn, as the parser turns to this header only when the other is
        // absent.
        QTest::newRow("fallback asn header") << header("asn", &NetworkIdentity::asn) << false;

        const auto location = [](const char *key, bool country) {
            return ParsedText([key, country](const QString &value) -> std::optional<QString> {
                // The response code has to be the text "200", or the parser gives nothing and the
                // row would fail for the wrong reason.
                const auto answer = parseIpLocation(json({{"response_code", "200"}, {key, value}}));
                if (!answer)
                    return std::nullopt;
                return country ? answer->countryCode : answer->provider;
            });
        };
        QTest::newRow("ip location country") << location("country_code2", true) << true;
        QTest::newRow("ip location provider") << location("isp", false) << false;

        // The IP information answer with `value` at `key`, inside "connection" when `nested`.
        const auto information = [](const char *key, bool nested, Field field) {
            return ParsedText([key, nested, field](const QString &value) -> std::optional<QString> {
                const QJsonObject inner{{key, value}};
                // The provider and asn are read from inside "connection", while city and
                // country_code sit at the top level.
                const QJsonObject body = nested ? QJsonObject{{"connection", inner}} : inner;
                const auto identity = applyIpInformation(json(body), known);
                return identity ? (*identity.*field)() : std::nullopt;
            });
        };
        QTest::newRow("ip information city") << information("city", false, &NetworkIdentity::city) << false;
        QTest::newRow("ip information country")
            << information("country_code", false, &NetworkIdentity::country) << true;
        QTest::newRow("ip information isp") << information("isp", true, &NetworkIdentity::provider) << false;
        // With no isp beside it, org becomes the provider, so this row reaches the same field as
        // the one above by the fallback.
        QTest::newRow("ip information org") << information("org", true, &NetworkIdentity::provider) << false;
        QTest::newRow("ip information asn") << information("asn", true, &NetworkIdentity::asn) << false;
    }

    void networkTextsArriveClean()
    {
        QFETCH(ParsedText, parsed);
        QFETCH(bool, country);
        // The long hostile text cannot serve here: cleaned, it is six letters, which is no country
        // code and would be dropped.
        if (country) {
            // A country is two letters; the marks around them still go.
            QCOMPARE(parsed(QStringLiteral("sa")).value_or("<none>"), QString("sa"));
            // The marks have to go before the length is judged. Checked first, this four-character
            // text would be refused instead of giving "SA".
            QCOMPARE(parsed(QStringLiteral("S\u202EA\t")).value_or("<none>"), QString("SA"));
            return;
        }
        QCOMPARE(parsed(QStringLiteral("plain")).value_or("<none>"), QString("plain"));
        QCOMPARE(parsed(hostile).value_or("<none>"), QString("abcdef"));
    }

    // A country that is not two ASCII letters is unknown, from whichever
    // answer it came: a screen would show it as garbage or as a flag of
    // nowhere.
    void countryIsTwoLetters_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("kept");
        QTest::newRow("code") << "SA" << true;
        QTest::newRow("lower case") << "jo" << true;
        QTest::newRow("name") << "Saudi Arabia" << false;
        QTest::newRow("three letters") << "SAU" << false;
        QTest::newRow("one letter") << "S" << false;
        QTest::newRow("digit") << "S1" << false;
        // Two characters long, but a space is no control character and is not stripped, so the
        // letter check has to refuse it.
        QTest::newRow("space") << "S " << false;
        // This row and the next have the right length and hold real letters, so neither a length
        // check nor a Unicode letter check would be enough.
        QTest::newRow("letters beyond ASCII") << QString::fromUtf8("ÄÖ") << false;
        QTest::newRow("Arabic letters") << QString::fromUtf8("سع") << false;
        QTest::newRow("empty") << "" << false;
    }
    void countryIsTwoLetters()
    {
        QFETCH(QString, value);
        QFETCH(bool, kept);
        // The code is kept as it came: "jo" stays in lower case.
        const std::optional<QString> expected = kept ? std::optional<QString>(value) : std::nullopt;
        QCOMPARE(identityFromHeaders({{"cf-meta-country", value.toUtf8()}})->country(), expected);
        const auto located = parseIpLocation(json({{"response_code", "200"}, {"country_code2", value}}));
        // A bad country costs only that field; the location answer itself still counts.
        QVERIFY(located);
        QCOMPARE(located->countryCode, expected);
        // A country the IP information service gets wrong leaves the one known before.
        const auto informed = applyIpInformation(json({{"country_code", value}}), known);
        // With "jo" the result is "jo"; with "SAU" it stays the "SA" known before.
        QCOMPARE(informed->country(), kept ? value : *known.country());
    }

    // A header that is not UTF-8 is dropped, not shown as replacement
    // characters; the others of the answer still count.
    void headerThatIsNotUtf8IsUnknown()
    {
        // The bytes ff and fe never occur in UTF-8, and c3 must be followed by a continuation
        // byte, which "(" is not. City and country are therefore undecodable, while ip and asn are
        // plain ASCII.
        const auto identity = identityFromHeaders({{"cf-meta-ip", "203.0.113.7"},
                                                   {"cf-meta-city", "J\xff\xfeO\xc3(x"},
                                                   {"cf-meta-country", "\xc3\x28"},
                                                   {"cf-meta-asn", "25019"}});
        QVERIFY(identity);
        QVERIFY(identity->online());
        QCOMPARE(identity->ip(), std::optional<QString>("203.0.113.7"));
        QCOMPARE(identity->city(), std::nullopt);
        QCOMPARE(identity->country(), std::nullopt);
        QCOMPARE(identity->asn(), std::optional<QString>("25019"));
    }

    void duplicatedHeaderGivesNothing_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("ip") << QByteArray("cf-meta-ip");
        QTest::newRow("city") << QByteArray("cf-meta-city");
        QTest::newRow("country") << QByteArray("cf-meta-country");
        QTest::newRow("asn") << QByteArray("cf-meta-asn");
    }
    void duplicatedHeaderGivesNothing()
    {
        QFETCH(QByteArray, name);
        // Each header is here once, so the one appended below is the sole duplicate. It costs the
        // whole record, not just its own field, as nothing tells which of the two values is right.
        Headers headers{{"cf-meta-ip", "1.2.3.4"}, {"cf-meta-city", "x"}, {"cf-meta-country", "SA"},
                        {"cf-meta-asn", "1"}};
        headers.append({name, "again"});
        QVERIFY(!identityFromHeaders(headers));
    }

    void duplicatedFallbackAsn()
    {
        QVERIFY(!identityFromHeaders({{"asn", "1"}, {"asn", "2"}}));
        // Not read when cf-meta-asn is there, so its repetition does not matter.
        QVERIFY(identityFromHeaders({{"cf-meta-asn", "7"}, {"asn", "1"}, {"asn", "2"}}));
    }

    void ipStaysOneComponent_data()
    {
        QTest::addColumn<QString>("ip");
        QTest::addColumn<QString>("locationUrl");
        QTest::addColumn<QString>("proxyUrl");
        // The expected addresses are in encoded form, as they would be sent. Dots and colons stay
        // plain, so ordinary IPv4 and IPv6 addresses look untouched.
        QTest::newRow("ipv4 unchanged") << "203.0.113.7" << "https://api.iplocation.net/?ip=203.0.113.7"
                                        << "https://blackbox.ipinfo.app/lookup/203.0.113.7";
        QTest::newRow("ipv6 unchanged") << "2001:db8::1" << "https://api.iplocation.net/?ip=2001:db8::1"
                                        << "https://blackbox.ipinfo.app/lookup/2001:db8::1";
        // With its slashes written as %2F, the text stays one path segment, and its dots cannot
        // climb out of /lookup/.
        QTest::newRow("slash and dots") << "../../admin" << "https://api.iplocation.net/?ip=..%2F..%2Fadmin"
                                        << "https://blackbox.ipinfo.app/lookup/..%2F..%2Fadmin";
        // An unescaped "?", "&" or "#" would begin a query, a second parameter or a fragment;
        // escaped, they remain part of the value.
        QTest::newRow("query and fragment")
            << "1.2.3.4?x=1&y=2#z" << "https://api.iplocation.net/?ip=1.2.3.4%3Fx%3D1%26y%3D2%23z"
            << "https://blackbox.ipinfo.app/lookup/1.2.3.4%3Fx%3D1%26y%3D2%23z";
        // The percent sign is itself escaped, to %25. Left alone, the %2F in the input would later
        // decode to a slash that was never there.
        QTest::newRow("percent and space") << "1%2F 2" << "https://api.iplocation.net/?ip=1%252F%202"
                                           << "https://blackbox.ipinfo.app/lookup/1%252F%202";
        QTest::newRow("line breaks") << "1.2\r\nX: y" << "https://api.iplocation.net/?ip=1.2%0D%0AX%3A%20y"
                                     << "https://blackbox.ipinfo.app/lookup/1.2%0D%0AX:%20y";
    }
    void ipStaysOneComponent()
    {
        QFETCH(QString, ip);
        QFETCH(QString, locationUrl);
        QFETCH(QString, proxyUrl);
        // The line break row spells its colon as %3A in this column, while the address carries it
        // plain, so the expected text is brought to that form first.
        QCOMPARE(QString::fromLatin1(ipLocationUrl(ip).toEncoded()), locationUrl.replace("%3A", ":"));
        QCOMPARE(QString::fromLatin1(proxyCheckUrl(ip).toEncoded()), proxyUrl);
        const QUrl info = ipInformationUrl(ip);
        QCOMPARE(info.host(), QString("ipwho.is"));
        QVERIFY(!info.hasQuery() && !info.hasFragment());
        // One decoding must give back exactly the text that went in; a text encoded twice would
        // still show escapes here.
        QCOMPARE(info.path(QUrl::FullyDecoded), "/" + ip);
        QCOMPARE(proxyCheckUrl(ip).path(QUrl::FullyDecoded), "/lookup/" + ip);
    }

    void ipLocation_data()
    {
        // Rows that do not count leave the last two columns empty, since the test reads them only
        // when there is an answer.
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("counts");
        QTest::addColumn<QString>("country"); // "<none>" when absent
        QTest::addColumn<QString>("provider");
        QTest::newRow("full") << QByteArray(R"({"response_code":"200","country_code2":"SA","isp":"STC"})") << true
                              << "SA" << "STC";
        // An empty text is a value and differs from none; a JSON null in the next row is treated
        // like a missing key.
        QTest::newRow("empty isp is a provider")
            << QByteArray(R"({"response_code":"200","isp":""})") << true << "<none>" << "";
        QTest::newRow("null isp is none")
            << QByteArray(R"({"response_code":"200","isp":null,"country_code2":null})") << true << "<none>"
            << "<none>";
        QTest::newRow("number isp as text")
            << QByteArray(R"({"response_code":"200","isp":42})") << true << "<none>" << "42";
        // The code is compared as text, so the number 200 does not count, although a number is
        // accepted for isp above.
        QTest::newRow("code as number") << QByteArray(R"({"response_code":200,"isp":"X"})") << false << "" << "";
        QTest::newRow("code 404") << QByteArray(R"({"response_code":"404","isp":"X"})") << false << "" << "";
        QTest::newRow("no code") << QByteArray(R"({"isp":"X"})") << false << "" << "";
        QTest::newRow("array") << QByteArray(R"([{"response_code":"200"}])") << false << "" << "";
        QTest::newRow("not json") << QByteArray("<html>") << false << "" << "";
        // Here two bad bytes cost the whole answer, unlike in a header, where only the field
        // concerned is lost.
        QTest::newRow("invalid utf-8") << QByteArray("{\"response_code\":\"200\",\"isp\":\"\xff\xfe\"}") << false
                                       << "" << "";
        // A parser that went one call deeper for each bracket without a limit could run out of
        // stack on this; it has to give nothing.
        QTest::newRow("deeply nested") << QByteArray(100000, '[') << false << "" << "";
    }
    void ipLocation()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, counts);
        QFETCH(QString, country);
        QFETCH(QString, provider);
        const auto answer = parseIpLocation(body);
        QCOMPARE(answer.has_value(), counts);
        if (counts) {
            QCOMPARE(answer->countryCode.value_or("<none>"), country);
            QCOMPARE(answer->provider.value_or("<none>"), provider);
        }
    }

    void proxyVerdict_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("verdict"); // 1 yes, 0 no, -1 none
        QTest::newRow("Y") << QByteArray("Y") << 1;
        // White space around the letter is trimmed and either case counts.
        QTest::newRow("space, lower y, line break") << QByteArray(" y\n") << 1;
        QTest::newRow("N") << QByteArray("N") << 0;
        QTest::newRow("n with tabs") << QByteArray("\tn\t") << 0;
        // The whole text has to be the one letter; starting with it is not enough.
        QTest::newRow("Yes") << QByteArray("Yes") << -1;
        QTest::newRow("empty") << QByteArray() << -1;
        QTest::newRow("invalid utf-8") << QByteArray("Y\xff") << -1;
    }
    void proxyVerdict()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, verdict);
        const auto result = parseProxyVerdict(body);
        // The condition asks whether there is a verdict, not what it is: a "no" holds false yet
        // takes the first branch and gives 0.
        QCOMPARE(result ? int(*result) : -1, verdict);
    }

    void ipInformation_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("counts");
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("asn");
        QTest::addColumn<QString>("city");
        QTest::addColumn<QString>("country");
        // The asn arrives as a JSON number and is kept as text; the raw string's line break is
        // plain white space to JSON.
        QTest::newRow("full") << QByteArray(R"({"success":true,"city":"Jeddah","country_code":"SA",
                                   "connection":{"isp":"Mobily","org":"Org","asn":35819}})")
                              << true << "Mobily" << "35819" << "Jeddah" << "SA";
        // No "success" key is needed for the answer to count. City and country are missing from
        // it, so they stay as given.
        QTest::newRow("org when no isp") << QByteArray(R"({"connection":{"org":"Org","asn":"1"}})") << true
                                         << "Org" << "1" << "Riyadh" << "SA";
        // A connection object sets provider and asn together. The earlier "25019" is dropped, so
        // it does not stand beside a provider from another answer.
        QTest::newRow("connection without asn clears it")
            << QByteArray(R"({"connection":{"isp":"ISP"}})") << true << "ISP" << "<none>" << "Riyadh" << "SA";
        QTest::newRow("no connection keeps the header's asn")
            << QByteArray(R"({"city":"Dammam"})") << true << "<none>" << "25019" << "Dammam" << "SA";
        // A connection of the wrong type is treated as if it were missing, so the asn is kept.
        QTest::newRow("connection not an object")
            << QByteArray(R"({"connection":"x"})") << true << "<none>" << "25019" << "Riyadh" << "SA";
        // Only the JSON value false refuses the answer, as two rows further down; the text "false"
        // does not.
        QTest::newRow("success as text false is used")
            << QByteArray(R"({"success":"false","connection":{"isp":"T"}})") << true << "T" << "<none>" << "Riyadh"
            << "SA";
        QTest::newRow("success false") << QByteArray(R"({"success":false,"connection":{"isp":"T"}})") << false
                                       << "" << "" << "" << "";
        QTest::newRow("not an object") << QByteArray("42") << false << "" << "" << "" << "";
    }
    void ipInformation()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, counts);
        QFETCH(QString, provider);
        QFETCH(QString, asn);
        QFETCH(QString, city);
        QFETCH(QString, country);
        const NetworkIdentity given(true, QString("203.0.113.7"), QString("Riyadh"), QString("SA"),
                                    QString("25019"));
        const auto result = applyIpInformation(body, given);
        QCOMPARE(result.has_value(), counts);
        if (counts) {
            QVERIFY(result->online());
            // Address, online state and proxy verdict belong to the identity request and have to
            // come through unchanged, whatever the body holds.
            QCOMPARE(result->ip().value(), QString("203.0.113.7"));
            QCOMPARE(result->provider().value_or("<none>"), provider);
            QCOMPARE(result->asn().value_or("<none>"), asn);
            QCOMPARE(result->city().value_or("<none>"), city);
            QCOMPARE(result->country().value_or("<none>"), country);
            QVERIFY(!result->isProxy());
        }
    }
};

VYN_TEST_GUILESS_MAIN(TestIdentityParsing)
#include "test_identity_parsing.moc"
