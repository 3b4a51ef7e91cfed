#pragma once

#include <QString>

#include <array>
#include <string_view>

// The closed enumerations shared by every unit. The order of the values is
// binding: the catalogue and the settings chips choose labels by index.

enum class TestPhase { idle, ping, download, upload, complete, failed };
enum class TestMode { speed, gaming, streaming, network };
enum class AppLanguage { ar, en };
enum class AppThemeStyle { neon, ocean, graphite };
enum class SpeedServer { automatic, cloudflare, vyn, google };

template <class E>
struct EnumTraits;

template <>
struct EnumTraits<TestPhase> {
    static constexpr std::string_view typeName = "TestPhase";
    static constexpr std::array values{TestPhase::idle,     TestPhase::ping,     TestPhase::download,
                                       TestPhase::upload,   TestPhase::complete, TestPhase::failed};
    static constexpr std::array<std::string_view, 6> names{"idle",   "ping",     "download",
                                                           "upload", "complete", "failed"};
};

template <>
struct EnumTraits<TestMode> {
    static constexpr std::string_view typeName = "TestMode";
    static constexpr std::array values{TestMode::speed, TestMode::gaming, TestMode::streaming,
                                       TestMode::network};
    static constexpr std::array<std::string_view, 4> names{"speed", "gaming", "streaming", "network"};
};

template <>
struct EnumTraits<AppLanguage> {
    static constexpr std::string_view typeName = "AppLanguage";
    static constexpr std::array values{AppLanguage::ar, AppLanguage::en};
    static constexpr std::array<std::string_view, 2> names{"ar", "en"};
};

template <>
struct EnumTraits<AppThemeStyle> {
    static constexpr std::string_view typeName = "AppThemeStyle";
    static constexpr std::array values{AppThemeStyle::neon, AppThemeStyle::ocean, AppThemeStyle::graphite};
    static constexpr std::array<std::string_view, 3> names{"neon", "ocean", "graphite"};
};

// `auto` is a C++ keyword, so the first server value is spelled `automatic`
// in code; its text form keeps the product's name "SpeedServer.auto".
template <>
struct EnumTraits<SpeedServer> {
    static constexpr std::string_view typeName = "SpeedServer";
    static constexpr std::array values{SpeedServer::automatic, SpeedServer::cloudflare, SpeedServer::vyn,
                                       SpeedServer::google};
    static constexpr std::array<std::string_view, 4> names{"auto", "cloudflare", "vyn", "google"};
};

// All values of an enumeration, in their binding order.
template <class E>
constexpr const auto &enumValues()
{
    return EnumTraits<E>::values;
}

// Position of a value in its enumeration, from 0.
template <class E>
constexpr int enumIndex(E value)
{
    return static_cast<int>(value);
}

// "TestMode.streaming", "SpeedServer.auto", ...
template <class E>
QString enumText(E value)
{
    const auto type = EnumTraits<E>::typeName;
    const auto name = EnumTraits<E>::names[static_cast<std::size_t>(enumIndex(value))];
    return QString::fromLatin1(type.data(), qsizetype(type.size())) + QLatin1Char('.') +
           QString::fromLatin1(name.data(), qsizetype(name.size()));
}

// A run is under way: the start button stops it and the mode tabs ignore taps.
constexpr bool isRunningPhase(TestPhase phase)
{
    return phase == TestPhase::ping || phase == TestPhase::download || phase == TestPhase::upload;
}
