// First-request parsing: the WebSocket key, other headers, Host and Origin checks.
#include <gtest/gtest.h>

#include "webservice/HttpRequestHead.h"

namespace HttpServer {
namespace {

TEST(ParseWebSocketKeyTest, Cases) {
    struct Case {
        const char* request;
        const char* key;
    };
    const Case cases[] = {
        {"GET / HTTP/1.1\r\nHost: x\r\nSec-WebSocket-Key: abc==\r\n\r\n", "abc=="},
        {"GET / HTTP/1.1\r\nsec-websocket-key: abc==\r\n\r\n", ""},
        {"GET / HTTP/1.1\nSec-WebSocket-Key: abc==\r\n\r\n", ""},
        {"GET / HTTP/1.1\r\n\r\nSec-WebSocket-Key: after==\r\n", ""},
        {"GET / HTTP/1.1\r\nSec-WebSocket-Key:nospace\r\nSec-WebSocket-Key: second\r\n\r\n", "second"},
        {"GET / HTTP/1.1\r\nBroken\nSec-WebSocket-Key: k\r\n", "k"},
        {"GET / HTTP/1.1\r\nSec-WebSocket-Key: unterminated", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseWebSocketKey(c.request), c.key) << c.request;
    }
    EXPECT_EQ(ParseWebSocketKey(nullptr), "");
}

TEST(FindHeaderValueTest, NameWithoutRegardToCase) {
    const char* request = "GET / HTTP/1.1\r\nhost: 127.0.0.1:9\r\nOrigin:  http://a \r\n\r\nHost: late\r\n";
    EXPECT_EQ(FindHeaderValue(request, "Host").value_or("-"), "127.0.0.1:9");
    EXPECT_EQ(FindHeaderValue(request, "origin").value_or("-"), "http://a");
    EXPECT_FALSE(FindHeaderValue(request, "Upgrade").has_value());
}

TEST(IsLoopbackHostForPortTest, Cases) {
    struct Case {
        const char* host;
        int port;
        bool allowed;
    };
    const Case cases[] = {
        {"127.0.0.1:23400", 23400, true},
        {"localhost:23400", 23400, true},
        {"LocalHost:23400", 23400, true},
        {"127.8.9.10:23400", 23400, true},
        {"[::1]:23400", 23400, true},
        {"127.0.0.1:23401", 23400, false},
        {"127.0.0.1", 23400, false},
        {"127.0.0.1", 80, true},
        {"evil.example:23400", 23400, false},
        {"10.0.0.1:23400", 23400, false},
        {"localhost.evil:23400", 23400, false},
        {"127.0.0.1:", 23400, false},
        {"127.0.0.1:23400x", 23400, false},
        {"", 23400, false},
        {"[::2]:23400", 23400, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsLoopbackHostForPort(c.host, c.port), c.allowed) << c.host;
    }
}

TEST(IsAllowedOriginTest, EmptyListAcceptsEveryOrigin) {
    EXPECT_TRUE(IsAllowedOrigin(std::string("http://anything"), {}));
    EXPECT_TRUE(IsAllowedOrigin(std::nullopt, {}));
}

TEST(IsAllowedOriginTest, ListedOriginsOnly) {
    const std::vector<std::string> allowed = {"http://127.0.0.1:8080", "https://app.example"};
    EXPECT_TRUE(IsAllowedOrigin(std::string("HTTPS://APP.example"), allowed));
    EXPECT_FALSE(IsAllowedOrigin(std::string("https://app.example.evil"), allowed));
    EXPECT_FALSE(IsAllowedOrigin(std::nullopt, allowed));
}

}  // namespace
}  // namespace HttpServer
