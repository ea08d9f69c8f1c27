#pragma once
// Reading request heads: the WebSocket key and other headers, the admission of a request by its
// Host and Origin, the opening-handshake checks, and where one request ends in received bytes.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace HttpServer {

// Header names compare without regard to letter case (ASCII).
bool EqualsIgnoreCase(std::string_view a, std::string_view b);

// The value of the header "Sec-WebSocket-Key" (name matched without regard to letter case), or "".
// The request line must end with a carriage return; header lines are read up to the empty line, and
// a line that lacks its carriage return or a ": " is skipped.
std::string ParseWebSocketKey(const char* request);

// The value of a header whose name matches without regard to letter case, surrounding blanks
// removed; nothing when the head has no such line. Lines are read as ParseWebSocketKey reads them.
std::optional<std::string> FindHeaderValue(std::string_view request, std::string_view name);

// Host header check for the WebSocket handshake: a loopback name or address ("localhost",
// 127.0.0.0/8, "[::1]") followed by the service's own port. A missing port means 80.
bool IsLoopbackHostForPort(std::string_view host, int port);

// Origin check. Pages of this machine (a loopback host) and pages served by devices (a host that is
// a private-network or link-local IP literal) pass; any other origin passes only when `allowed`
// lists it (compared without regard to letter case) or holds "*". A request without Origin comes
// from no browser page and passes, unless `allowed` lists origins (then it is refused).
bool IsAllowedOrigin(const std::optional<std::string>& origin, const std::vector<std::string>& allowed);

// An origin "scheme://host[:port]" whose host is this machine's loopback ("localhost", 127.0.0.0/8,
// "[::1]").
bool IsLoopbackOrigin(std::string_view origin);

// The one admission check of every request on the service (pictures, WebSocket handshakes and any
// other endpoint): the Host names this machine's loopback with the service's port, and the Origin,
// when there is one, is allowed. A refused request gets kForbiddenReply and its connection closes.
bool AdmitRequest(std::string_view head, int servicePort, const std::vector<std::string>& allowedOrigins);
inline constexpr std::string_view kForbiddenReply =
    "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";

// The opening-handshake checks of a request that carries a WebSocket key: the method GET, the
// version 13 and a key that is the base64 text of 16 bytes (24 characters, the last two "==", in
// the one form that encoding gives).
enum class HandshakeCheck { Ok, BadRequest, VersionUnsupported };
HandshakeCheck CheckWebSocketHandshake(std::string_view head, std::string_view key);
inline constexpr std::string_view kBadRequestReply =
    "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
inline constexpr std::string_view kUpgradeRequiredReply =
    "HTTP/1.1 426 Upgrade Required\r\nSec-WebSocket-Version: 13\r\nContent-Length: 0\r\n"
    "Connection: close\r\n\r\n";

// True when a request head asks for a WebSocket: it carries a "Sec-WebSocket-Key" header (even an
// empty one) or an "Upgrade" header naming websocket. Such a request is an opening handshake and
// gets the handshake checks, never a picture reply.
bool AsksForWebSocket(std::string_view head);

// The line feeds and carriage returns that begin received bytes: empty lines a client may send
// before or between requests (each a CRLF or a bare LF).
size_t LeadingBlankLines(std::string_view received);

// Where a request head ends in received bytes: after its first empty line. A line may end in CRLF
// or in a bare LF; a carriage return followed by anything but a line feed is a lone CR, which makes
// the head unreadable.
struct RequestHeadEnd {
    enum class Status { Incomplete, Complete, LoneCarriageReturn };
    Status status = Status::Incomplete;
    size_t length = 0;           // bytes of the head, the empty line included (Complete)
    bool bareLineFeeds = false;  // some line of the head ends in a bare LF (Complete)
};
RequestHeadEnd FindRequestHeadEnd(std::string_view received);

// The head with every bare LF line end written as CRLF, so that the readers of a head (which take
// CRLF lines) read it as the client meant it.
std::string WithCrlfLineEnds(std::string_view head);

// Where the first request in received bytes ends: its head (up to the empty line, at most
// maxHeadBytes including it) and the body its Content-Length announces (at most maxBodyBytes).
struct RequestExtent {
    enum class Status { Incomplete, Complete, HeadTooLarge, BodyTooLarge, BadRequest };
    Status status = Status::Incomplete;
    size_t headLength = 0;       // bytes of the head, the empty line included
    size_t totalLength = 0;      // head and body
    bool bareLineFeeds = false;  // the head has lines that end in a bare LF
};
RequestExtent MeasureRequest(std::string_view received, size_t maxHeadBytes, size_t maxBodyBytes);
inline constexpr std::string_view kHeadTooLargeReply =
    "HTTP/1.1 431 Request Header Fields Too Large\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
inline constexpr std::string_view kBodyTooLargeReply =
    "HTTP/1.1 413 Payload Too Large\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
// A handshake that passed its checks while every WebSocket session slot it may take was taken.
inline constexpr std::string_view kServiceUnavailableReply =
    "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";

}  // namespace HttpServer
