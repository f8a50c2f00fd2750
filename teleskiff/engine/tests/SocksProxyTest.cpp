#include "ScopedEnvironment.h"
#include "SocksProxy.h"

#include <gtest/gtest.h>

#include <ostream>

namespace teleskiff {
namespace {

struct UrlCase {
    const char* url;
    std::optional<SocksProxy> expected;
};

void PrintTo(const UrlCase& c, std::ostream* out) { *out << c.url; }

SocksProxy proxy(const char* host, std::uint16_t port, std::optional<std::string> user = std::nullopt,
                 std::string password = "") {
    return SocksProxy{host, port, std::move(user), std::move(password)};
}

class SocksProxyUrlTest : public testing::TestWithParam<UrlCase> {};

TEST_P(SocksProxyUrlTest, ReadsHostPortAndCredentials) {
    const auto parsed = SocksProxy::fromUrl(GetParam().url);
    const auto& expected = GetParam().expected;
    ASSERT_EQ(parsed.has_value(), expected.has_value());
    if (!expected) return;
    EXPECT_EQ(parsed->host, expected->host);
    EXPECT_EQ(parsed->port, expected->port);
    EXPECT_EQ(parsed->user, expected->user);
    EXPECT_EQ(parsed->password, expected->password);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SocksProxyUrlTest,
    testing::Values(UrlCase{"socks5://127.0.0.1:1081", proxy("127.0.0.1", 1081)},
                    UrlCase{"SOCKS5H://proxy.example:9050/", proxy("proxy.example", 9050)},
                    UrlCase{"socks5://proxy.example", proxy("proxy.example", 1080)},
                    UrlCase{"socks5://[::1]:1082", proxy("::1", 1082)},
                    UrlCase{"socks5://anna:se%40cret%3a1@10.0.0.1:1080", proxy("10.0.0.1", 1080, "anna", "se@cret:1")},
                    UrlCase{"socks5://anna@10.0.0.1:1080", proxy("10.0.0.1", 1080, "anna", "")},
                    UrlCase{"socks5://anna:p%zz@10.0.0.1", std::nullopt},
                    UrlCase{"http://proxy.example:3128", std::nullopt},
                    UrlCase{"socks4://proxy.example:1080", std::nullopt},
                    UrlCase{"proxy.example:1080", std::nullopt},
                    UrlCase{"socks5://:1080", std::nullopt},
                    UrlCase{"socks5://proxy.example:70000", std::nullopt},
                    UrlCase{"socks5://proxy.example:12ab", std::nullopt}));

struct EnvironmentCase {
    const char* name;
    std::optional<std::string> upper;
    std::optional<std::string> lower;
    SocksProxy::Setting setting;
    const char* host;
};

void PrintTo(const EnvironmentCase& c, std::ostream* out) { *out << c.name; }

class SocksProxyEnvironmentTest : public testing::TestWithParam<EnvironmentCase> {};

TEST_P(SocksProxyEnvironmentTest, UpperCaseNameComesFirst) {
    const ScopedEnvironment upper("ALL_PROXY", GetParam().upper);
    const ScopedEnvironment lower("all_proxy", GetParam().lower);
    std::optional<SocksProxy> found;

    EXPECT_EQ(SocksProxy::fromEnvironment(found), GetParam().setting);
    ASSERT_EQ(found.has_value(), GetParam().host != nullptr);
    if (found) {
        EXPECT_EQ(found->host, GetParam().host);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SocksProxyEnvironmentTest,
    testing::Values(EnvironmentCase{"Unset", std::nullopt, std::nullopt, SocksProxy::Setting::None, nullptr},
                    EnvironmentCase{"EmptyCountsAsUnset", "", std::nullopt, SocksProxy::Setting::None, nullptr},
                    EnvironmentCase{"Upper", "socks5://upper:1", "socks5://lower:1", SocksProxy::Setting::Socks, "upper"},
                    EnvironmentCase{"Lower", std::nullopt, "socks5://lower:1", SocksProxy::Setting::Socks, "lower"},
                    EnvironmentCase{"HttpProxyIsNoSocksProxy", "http://web:3128", std::nullopt,
                                    SocksProxy::Setting::OtherProxy, nullptr}),
    [](const testing::TestParamInfo<EnvironmentCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace teleskiff
