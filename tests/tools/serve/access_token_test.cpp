/*
 * Checks how the server's access token is made, compared and read from a cookie, and how listen
 * addresses are parsed and turned into links. A token must be usable in a link as it stands and is
 * accepted only when it matches in full. Parsing splits host and port strictly, the host decides
 * whether an address is loopback, and the links join the reachable hosts, the port and the token.
 * The tests call the functions directly and start no server.
 */
#include <gtest/gtest.h>

#include <set>

#include "tools/serve/access_token.h"
#include "tools/serve/http_server.h"

namespace karuno::serve {
namespace {

TEST(AccessToken, MadeFreshFromTheRandomSource) {
    std::set<std::string> made;
    for (int i = 0; i < 20; ++i) {
        const std::optional<std::string> token = MakeToken();
        ASSERT_TRUE(token);
        EXPECT_EQ(token->size(), 32U);
        // These 64 characters can stand in a URL query or a cookie without escaping, and the links
        // carry the token as ?t=.
        EXPECT_EQ(token->find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
                  std::string::npos);
        made.insert(*token);
    }
    // The set drops repeats, so 20 entries mean that no two tokens were alike.
    EXPECT_EQ(made.size(), 20U);
}

TEST(AccessToken, ComparedWhole) {
    const std::string token = "abcdefghijklmnopqrstuvwxyz012345";
    EXPECT_TRUE(SameToken(token, token));
    // Covers an empty string, a short one, one character too many, and a change in only the last
    // or only the first character. A comparison that stopped at the shorter length would accept
    // some of these.
    for (const std::string& other : {std::string(), std::string("abc"), token + "x", token.substr(0, 31) + "6",
                                     "x" + token.substr(1)})
        EXPECT_FALSE(SameToken(other, token)) << other;
    EXPECT_FALSE(SameToken("", "")) << "an empty token admits nobody";
}

TEST(AccessToken, CookieValue) {
    const struct {
        std::string header;
        std::optional<std::string> value;
    } cases[] = {
        {"krn_token=abc", "abc"},
        {"a=1; krn_token=abc; b=2", "abc"},
        {"a=1;krn_token=", ""},
        {"xkrn_token=abc", std::nullopt},
        {"krn_tokens=abc", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        const std::optional<std::string_view> value = CookieValue(c.header, TokenCookie);
        EXPECT_EQ(value ? std::optional<std::string>(*value) : std::nullopt, c.value) << c.header;
    }
}

TEST(ListenAddress, Forms) {
    // Port 0 is accepted and 65535 is the highest. An IPv6 host needs brackets, since in ::1:80
    // nothing shows where the host ends.
    const struct {
        std::string text;
        std::optional<std::string> host;
        int port;
    } cases[] = {
        {"127.0.0.1:8080", "127.0.0.1", 8080},
        {"[::1]:80", "::1", 80},
        {"localhost:0", "localhost", 0},
        {"0.0.0.0:65535", "0.0.0.0", 65535},
        {"127.0.0.1:65536", std::nullopt, 0},
        {"127.0.0.1", std::nullopt, 0},
        {"::1:80", std::nullopt, 0},
        {":8080", std::nullopt, 0},
        {"127.0.0.1:80x", std::nullopt, 0},
        {"[::1]80", std::nullopt, 0},
    };
    for (const auto& c : cases) {
        const std::optional<ListenAddress> parsed = ParseListenAddress(c.text);
        ASSERT_EQ(parsed.has_value(), c.host.has_value()) << c.text;
        // For a refused text the matching nullopt is the whole check, and parsed must not be
        // dereferenced.
        if (!parsed) continue;
        EXPECT_EQ(parsed->host, *c.host);
        EXPECT_EQ(parsed->port, c.port);
    }
}

TEST(ListenAddress, OnlyLoopbackGoesWithoutAToken) {
    for (const char* host : {"127.0.0.1", "127.3.2.1", "::1", "localhost"}) EXPECT_TRUE(IsLoopbackHost(host)) << host;
    for (const char* host : {"0.0.0.0", "::", "192.168.1.20", "10.0.0.1"}) EXPECT_FALSE(IsLoopbackHost(host)) << host;
}

TEST(ListenAddress, TheLinksNameAddressesOtherMachinesReach) {
    EXPECT_EQ(ReachableHosts("127.0.0.1"), std::vector<std::string>{"127.0.0.1"});
    EXPECT_EQ(ReachableHosts("192.168.1.20"), std::vector<std::string>{"192.168.1.20"});
    // The list depends on the machine's network, so only its form is checked; with no outside
    // address the loop has nothing to test.
    for (const std::string& host : ReachableHosts("0.0.0.0")) {
        EXPECT_NE(host.rfind("127.", 0), 0U) << host;
        EXPECT_EQ(host.find(':'), std::string::npos) << host << ": IPv4 only on 0.0.0.0";
    }
    ServerSettings settings;
    settings.listen = {"::1", 80};
    settings.token = "abc";
    // The link takes its port from the argument, 8080, and not from the 80 in the settings. The
    // IPv6 host gets its brackets back.
    EXPECT_EQ(ServedUrls(settings, 8080), std::vector<std::string>{"http://[::1]:8080/?t=abc"});
}

}  // namespace
}  // namespace karuno::serve
