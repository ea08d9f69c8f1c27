// First-request parsing: the WebSocket key, other headers, Host and Origin checks.
#include <gtest/gtest.h>

#include "webservice/HttpRequestHead.h"

namespace HttpServer {
namespace {

// Feeds request texts held in memory to the functions that measure a request, look up its headers
// and decide on Host, Origin and the WebSocket handshake. The table tests print the input of a
// failing row and go on with the next, so one run shows every broken case. The expected values
// mark the borders of each rule, often with an accepted and a refused input that differ in one
// detail.
TEST(ParseWebSocketKeyTest, Cases) {
    struct Case {
        const char* request;
        const char* key;
    };
    // The request line ends only at a CRLF, so in the third row the key header counts as part of
    // it and is not found. After that a bare line feed does end a line, as the "Broken" row shows.
    // A header without a space after the colon is passed over in favour of a later one, and a
    // value whose line has no end yields nothing.
    const Case cases[] = {
        {"GET / HTTP/1.1\r\nHost: x\r\nSec-WebSocket-Key: abc==\r\n\r\n", "abc=="},
        {"GET / HTTP/1.1\r\nsec-websocket-key: abc==\r\n\r\n", "abc=="},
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
    // Null is accepted and gives the same empty key as a request without the header.
    EXPECT_EQ(ParseWebSocketKey(nullptr), "");
}

TEST(FindHeaderValueTest, NameWithoutRegardToCase) {
    const char* request = "GET / HTTP/1.1\r\nhost: 127.0.0.1:9\r\nOrigin:  http://a \r\n\r\nHost: late\r\n";
    // The fallback "-" makes a missing header fail the comparison instead of throwing.
    EXPECT_EQ(FindHeaderValue(request, "Host").value_or("-"), "127.0.0.1:9");
    // Blanks around the value are trimmed on both sides.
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

TEST(IsAllowedOriginTest, DefaultRule) {
    struct Case {
        const char* origin;
        bool allowed;
    };
    const Case cases[] = {
        {"http://localhost:8080", true},
        {"http://127.0.0.1", true},
        {"https://[::1]:3000", true},
        {"http://192.168.1.108", true},
        {"http://10.1.2.3:81", true},
        {"http://172.16.0.9", true},
        {"http://172.31.255.255", true},
        {"http://169.254.10.20", true},
        {"http://[fe80::1]", true},
        {"http://[fd12:3456::1]:8080", true},
        {"http://evil.example", false},
        {"http://172.32.0.1", false},
        {"http://8.8.8.8", false},
        {"http://192.168.1.108.evil.example", false},
        {"http://localhost.evil", false},
        {"http://[2001:db8::1]", false},
        {"null", false},
        {"http://user@192.168.1.1", false},
        {"192.168.1.1", false},
        {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsAllowedOrigin(std::string(c.origin), {}), c.allowed) << c.origin;
    }
    // A request without an Origin header passes only while no list is set; the next test has the
    // opposite result with a list.
    EXPECT_TRUE(IsAllowedOrigin(std::nullopt, {}));
}

TEST(IsAllowedOriginTest, ListedOriginsAndTheWildcard) {
    const std::vector<std::string> allowed = {"http://127.0.0.1:8080", "https://app.example"};
    EXPECT_TRUE(IsAllowedOrigin(std::string("HTTPS://APP.example"), allowed));
    EXPECT_FALSE(IsAllowedOrigin(std::string("https://app.example.evil"), allowed));
    // The list adds to the default rule and does not replace it: this address is not listed and
    // still passes.
    EXPECT_TRUE(IsAllowedOrigin(std::string("http://192.168.0.5"), allowed));
    EXPECT_FALSE(IsAllowedOrigin(std::nullopt, allowed));
    // The wildcard lets in an origin that the default rule refuses.
    EXPECT_TRUE(IsAllowedOrigin(std::string("http://evil.example"), {"*"}));
}

TEST(AdmitRequestTest, HostAndOriginOfEveryRequest) {
    struct Case {
        const char* head;
        bool admitted;
    };
    // Host is mandatory and Origin is not: the first row passes without an Origin, the third fails
    // for want of a Host. When both are present, both must pass, as the last row shows with a good
    // Host and a refused Origin.
    const Case cases[] = {
        {"GET /a.jpg HTTP/1.1\r\nHost: 127.0.0.1:23400\r\n\r\n", true},
        {"GET /a.jpg HTTP/1.1\r\nhost: localhost:23400\r\nOrigin: http://192.168.1.108\r\n\r\n", true},
        {"GET /a.jpg HTTP/1.1\r\n\r\n", false},
        {"GET /a.jpg HTTP/1.1\r\nHost: rebound.example:23400\r\n\r\n", false},
        {"POST /x HTTP/1.1\r\nHost: 127.0.0.1:23400\r\nOrigin: http://evil.example\r\n\r\n", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AdmitRequest(c.head, 23400, {}), c.admitted) << c.head;
    }
}

TEST(CheckWebSocketHandshakeTest, MethodVersionAndKey) {
    const std::string key = "dGhlIHNhbXBsZSBub25jZQ==";
    // Holds just the method and the version, so the Ok below also shows that this check does not
    // ask for Host, Upgrade or Connection.
    const std::string good = "GET / HTTP/1.1\r\nSec-WebSocket-Version: 13\r\n\r\n";
    EXPECT_EQ(CheckWebSocketHandshake(good, key), HandshakeCheck::Ok);
    EXPECT_EQ(CheckWebSocketHandshake("POST / HTTP/1.1\r\nSec-WebSocket-Version: 13\r\n\r\n", key),
              HandshakeCheck::BadRequest);
    EXPECT_EQ(CheckWebSocketHandshake("GET / HTTP/1.1\r\nsec-websocket-version: 8\r\n\r\n", key),
              HandshakeCheck::VersionUnsupported);
    // A missing version is reported like a wrong one, not as a bad request.
    EXPECT_EQ(CheckWebSocketHandshake("GET / HTTP/1.1\r\n\r\n", key), HandshakeCheck::VersionUnsupported);
    // A key must be the base64 form of exactly 16 bytes: 22 characters and "==". The one ending in
    // "ZQo=" has the right length but decodes to 17 bytes. The one ending in "ZR==" sets a bit
    // that the padding leaves unused, where 'Q' is 010000 and 'R' is 010001. The last one has a
    // trailing space.
    for (const char* bad : {"", "short==", "dGhlIHNhbXBsZSBub25jZQ", "dGhlIHNhbXBsZSBub25jZQ=!",
                            "dGhlIHNhbXBsZSBub25j!Q==", "dGhlIHNhbXBsZSBub25jZQo=", "dGhlIHNhbXBsZSBub25jZR==",
                            "!!!!!!!!!!!!!!!!!!!!!!==", "dGhlIHNhbXBsZSBub25jZQ== "}) {
        EXPECT_EQ(CheckWebSocketHandshake(good, bad), HandshakeCheck::BadRequest) << bad;
    }
}

TEST(AsksForWebSocketTest, KeyHeaderOrUpgradeToWebSocket) {
    struct Case {
        const char* head;
        bool asks;
    };
    // The key header counts by its presence, even when empty, so a faulty handshake is still
    // treated as one. Upgrade is read as a comma-separated list without regard to case.
    const Case cases[] = {
        {"GET / HTTP/1.1\r\nSec-WebSocket-Key: \r\n\r\n", true},
        {"GET / HTTP/1.1\r\nsec-websocket-key: abc\r\n\r\n", true},
        {"GET / HTTP/1.1\r\nUpgrade: WebSocket\r\n\r\n", true},
        {"GET / HTTP/1.1\r\nUpgrade: h2c, websocket\r\n\r\n", true},
        {"GET / HTTP/1.1\r\nUpgrade: h2c\r\n\r\n", false},
        {"GET /a.jpg HTTP/1.1\r\nHost: 127.0.0.1:9\r\n\r\n", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AsksForWebSocket(c.head), c.asks) << c.head;
    }
}

TEST(MeasureRequestTest, BareLineFeedsEndLinesAndALoneCarriageReturnIsBad) {
    using Status = RequestExtent::Status;
    struct Case {
        std::string received;
        Status status;
        size_t head;
        bool bare;
    };
    // The head length includes the blank line but no body: in the first row 15 + 8 + 1 = 24, and
    // "GET /next" is left over. A carriage return at the very end is Incomplete, since its line
    // feed may still come, while one followed by anything else is bad. The length and the bare
    // flag stay at 0 and false unless the request is complete.
    const Case cases[] = {
        {"GET / HTTP/1.1\nHost: a\n\nGET /next", Status::Complete, 24, true},
        {"GET / HTTP/1.1\r\nHost: a\n\r\n", Status::Complete, 26, true},
        {"GET / HTTP/1.1\nHost: a\r\n\n", Status::Complete, 25, true},
        {"GET / HTTP/1.1\r\nHost: a\r\n\r\n", Status::Complete, 27, false},
        {"GET / HTTP/1.1\nHost: a\n", Status::Incomplete, 0, false},
        {"GET / HTTP/1.1\r\nHost: a\r", Status::Incomplete, 0, false},
        {"GET / HTTP/1.1\rHost: a\r\n\r\n", Status::BadRequest, 0, false},
        {"GET / HTTP/1.1\r\nHost: a\r\r\n\r\n", Status::BadRequest, 0, false},
        {"POST /in HTTP/1.1\nContent-Length: 2\n\nab", Status::Complete, 37, true},
    };
    for (const Case& c : cases) {
        const RequestExtent extent = MeasureRequest(c.received, 128, 1000);
        EXPECT_EQ(extent.status, c.status) << c.received;
        EXPECT_EQ(extent.headLength, c.head) << c.received;
        EXPECT_EQ(extent.bareLineFeeds, c.bare) << c.received;
    }
    // Only the three bare line feeds gain a carriage return; the existing CRLF is not doubled.
    EXPECT_EQ(WithCrlfLineEnds("GET / HTTP/1.1\nHost: a\r\nX: y\n\n"), "GET / HTTP/1.1\r\nHost: a\r\nX: y\r\n\r\n");
    // Counts bytes, not lines: 2 + 1 + 2. A carriage return counts only together with its line
    // feed, so the next two inputs give 0.
    EXPECT_EQ(LeadingBlankLines("\r\n\n\r\nGET /"), 5u);
    EXPECT_EQ(LeadingBlankLines("\r\rGET /"), 0u);
    EXPECT_EQ(LeadingBlankLines("\r"), 0u);
}

TEST(MeasureRequestTest, HeadsBodiesAndBounds) {
    using Status = RequestExtent::Status;
    struct Case {
        std::string received;
        Status status;
        size_t total;
    };
    // The total covers head and body: 40 + 4 = 44 in the fourth row, leaving "GET" for the next
    // request. A declared body of 5000 is refused before any of it arrives. The head limit
    // likewise applies without waiting for the end: 219 bytes with no blank line are already too
    // many for 128, while the last row fits with 123.
    const Case cases[] = {
        {"GET / HTTP/1.1\r\nHost: a\r\n\r\nGET /next", Status::Complete, 27},
        {"GET / HTTP/1.1\r\nHost: a\r\n", Status::Incomplete, 0},
        {"POST /in HTTP/1.1\r\nContent-Length: 4\r\n\r\nab", Status::Incomplete, 0},
        {"POST /in HTTP/1.1\r\ncontent-length: 4\r\n\r\nabcdGET", Status::Complete, 44},
        {"POST /in HTTP/1.1\r\nContent-Length: 5000\r\n\r\n", Status::BodyTooLarge, 0},
        {"POST /in HTTP/1.1\r\nContent-Length: -1\r\n\r\n", Status::BadRequest, 0},
        {"POST /in HTTP/1.1\r\nContent-Length: 4x\r\n\r\n", Status::BadRequest, 0},
        {"POST /in HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", Status::BadRequest, 0},
        {"GET / HTTP/1.1\r\nX: " + std::string(200, 'x'), Status::HeadTooLarge, 0},
        {"GET / HTTP/1.1\r\nX: " + std::string(100, 'x') + "\r\n\r\n", Status::Complete, 123},
    };
    for (const Case& c : cases) {
        // The second argument bounds the head and the third the body, both in bytes.
        const RequestExtent extent = MeasureRequest(c.received, 128, 1000);
        EXPECT_EQ(extent.status, c.status) << c.received;
        EXPECT_EQ(extent.totalLength, c.total) << c.received;
    }
}

}  // namespace
}  // namespace HttpServer
