/*
 * Turns response headers and lookup answers, all raw bytes from outside, into identity records,
 * and builds the lookup addresses. Bytes pass through a strict UTF-8 check, then JSON parsing
 * where the answer is JSON, and the texts taken out are stripped of control characters. An empty
 * optional for a whole result means the input was refused, while an empty field inside a result
 * means only that one fact is unknown. The functions share no state, so they can be called in any
 * order.
 */
#include "identity/identity_parsing.h"

#include "model/endpoints.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QLocale>
#include <QStringDecoder>

#include <cmath>

namespace {

bool isBidiControl(char16_t c)
{
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

std::optional<QString> decodeUtf8(const QByteArray &body)
{
    // Stateless makes a sequence cut off at the end of `body` an error instead of a remainder held
    // for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode() returns a lazy proxy, and the conversion runs when it becomes a QString. With
    // `auto` here, hasError() would be asked before any byte was decoded.
    QString text = decoder.decode(body);
    if (decoder.hasError()) {
        return std::nullopt;
    }
    return text;
}

// The single value of a header, or empty when absent or not UTF-8 (shown
// as unknown rather than as replacement characters); `twice` when it
// occurs more than once.
std::optional<QString> single(const HeaderList &headers, const char *name, bool &twice)
{
    std::optional<QString> value;
    bool seen = false;
    for (const auto &[key, raw] : headers) {
        if (key == name) {
            if (seen) {
                twice = true;
                return std::nullopt;
            }
            // Kept apart from `value`, because a first occurrence that fails to decode leaves
            // `value` empty and a second one must still count as a repeat.
            seen = true;
            if (const auto text = decodeUtf8(raw)) {
                value = stripControlCharacters(*text);
            }
        }
    }
    return value;
}

std::optional<QJsonObject> jsonObject(const QByteArray &body)
{
    // The decoded text is dropped: this call only decides whether the raw bytes go on to the
    // parser.
    if (!decodeUtf8(body)) {
        return std::nullopt;
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return std::nullopt;
    }
    return document.object();
}

bool present(const QJsonObject &object, const char *key)
{
    // A missing key yields Undefined, distinct from an explicit null; both count as absent, so
    // textOf never returns the "null" of asText's default case.
    const QJsonValue value = object.value(QLatin1String(key));
    return !value.isUndefined() && !value.isNull();
}

// A JSON string unchanged; any other value in its JSON text form.
QString asText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double: {
        const double number = value.toDouble();
        // Whole numbers below 9.0e15 lie under 2^53, where a double holds integers exactly, so the
        // cast loses nothing: 64500.0 gives "64500", while 1.5 goes on to the shortest form.
        if (std::isfinite(number) && number == std::floor(number) && std::fabs(number) < 9.0e15) {
            return QString::number(static_cast<qint64>(number));
        }
        return QString::number(number, 'g', QLocale::FloatingPointShortest);
    }
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    default:
        return QStringLiteral("null");
    }
}

std::optional<QString> textOf(const QJsonObject &object, const char *key)
{
    if (!present(object, key)) {
        return std::nullopt;
    }
    return stripControlCharacters(asText(object.value(QLatin1String(key))));
}

QUrl lookupUrl(const QString &host, const QByteArray &prefix, const QString &ip)
{
    // fromEncoded takes the escapes as they are, so a "%2F" from encodeIpComponent is not encoded
    // a second time.
    return QUrl::fromEncoded("https://" + host.toLatin1() + prefix + encodeIpComponent(ip), QUrl::StrictMode);
}

} // namespace

QString stripControlCharacters(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        // Works on single UTF-16 units: surrogates have a category of their own, so characters
        // outside the BMP survive. Tabs and line breaks are dropped without a space in their
        // place: "a\tb" becomes "ab".
        if (c.category() == QChar::Other_Control || isBidiControl(c.unicode())) {
            continue;
        }
        out.append(c);
    }
    return out;
}

std::optional<NetworkIdentity> identityFromHeaders(const HeaderList &headers)
{
    // One flag serves all the reads below; single() only ever sets it, so a repeat found early is
    // still known at the end.
    bool twice = false;
    const auto ip = single(headers, "cf-meta-ip", twice);
    const auto city = single(headers, "cf-meta-city", twice);
    const auto country = countryCode(single(headers, "cf-meta-country", twice));
    auto asn = single(headers, "cf-meta-asn", twice);
    if (!twice && !asn) {
        asn = single(headers, "asn", twice);
    }
    if (twice) {
        return std::nullopt;
    }
    return NetworkIdentity(true, ip, city, country, asn);
}

std::optional<QString> countryCode(const std::optional<QString> &text)
{
    const auto isLetter = [](QChar c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); };
    // The size test must come before at(), which needs a valid index. Case is kept: "de" stays
    // "de".
    if (!text || text->size() != 2 || !isLetter(text->at(0)) || !isLetter(text->at(1))) {
        return std::nullopt;
    }
    return text;
}

QByteArray encodeIpComponent(const QString &ip)
{
    // An '&' or '=' is escaped too, so "1&x=2" becomes "1%26x%3D2" and stays one value after
    // "/?ip=".
    return QUrl::toPercentEncoding(ip, QByteArrayLiteral(":"));
}

QUrl ipLocationUrl(const QString &ip)
{
    return lookupUrl(hosts::ipLocation, "/?ip=", ip);
}

QUrl proxyCheckUrl(const QString &ip)
{
    return lookupUrl(hosts::proxyCheck, "/lookup/", ip);
}

QUrl ipInformationUrl(const QString &ip)
{
    return lookupUrl(hosts::ipInformation, "/", ip);
}

std::optional<IpLocationAnswer> parseIpLocation(const QByteArray &body)
{
    const auto object = jsonObject(body);
    if (!object) {
        return std::nullopt;
    }
    const QJsonValue code = object->value(QLatin1String("response_code"));
    // Only the JSON string "200" passes; a number 200 or a missing field refuses the answer.
    if (!code.isString() || code.toString() != QLatin1String("200")) {
        return std::nullopt;
    }
    return IpLocationAnswer{countryCode(textOf(*object, "country_code2")), textOf(*object, "isp")};
}

std::optional<bool> parseProxyVerdict(const QByteArray &body)
{
    const auto text = decodeUtf8(body);
    if (!text) {
        return std::nullopt;
    }
    // Surrounding whitespace and case don't matter: "y\n" reads as "Y".
    const QString verdict = text->trimmed().toUpper();
    if (verdict == QLatin1String("Y")) {
        return true;
    }
    if (verdict == QLatin1String("N")) {
        return false;
    }
    return std::nullopt;
}

std::optional<NetworkIdentity> applyIpInformation(const QByteArray &body, const NetworkIdentity &identity)
{
    const auto object = jsonObject(body);
    if (!object) {
        return std::nullopt;
    }
    const QJsonValue success = object->value(QLatin1String("success"));
    // Only a literal false refuses the answer; a missing or non-boolean `success` lets it through.
    if (success.isBool() && !success.toBool()) {
        return std::nullopt;
    }
    std::optional<QString> provider;
    std::optional<QString> asn = identity.asn();
    const QJsonValue connection = object->value(QLatin1String("connection"));
    if (connection.isObject()) {
        const QJsonObject details = connection.toObject();
        provider = textOf(details, "isp");
        if (!provider) {
            provider = textOf(details, "org");
        }
        // Once a connection object is there, its number replaces the earlier one even when absent,
        // so provider and asn come from the same answer.
        asn = textOf(details, "asn");
    }
    auto city = textOf(*object, "city");
    auto country = countryCode(textOf(*object, "country_code"));
    return NetworkIdentity(identity.online(), identity.ip(), city ? city : identity.city(),
                           country ? country : identity.country(), asn, provider, identity.isProxy());
}
