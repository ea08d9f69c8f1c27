#pragma once
// Reading the head of the first request of a connection.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace HttpServer {

// Header names compare without regard to letter case (ASCII).
bool EqualsIgnoreCase(std::string_view a, std::string_view b);

// The value of the header "Sec-WebSocket-Key" (name matched exactly, letter case included), or "".
// The request line must end with a carriage return; header lines are read up to the empty line, and
// a line that lacks its carriage return or a ": " is skipped.
std::string ParseWebSocketKey(const char* request);

// The value of a header whose name matches without regard to letter case, surrounding blanks
// removed; nothing when the head has no such line. Lines are read as ParseWebSocketKey reads them.
std::optional<std::string> FindHeaderValue(std::string_view request, std::string_view name);

// Host header check for the WebSocket handshake: a loopback name or address ("localhost",
// 127.0.0.0/8, "[::1]") followed by the service's own port. A missing port means 80.
bool IsLoopbackHostForPort(std::string_view host, int port);

// Origin check: with no allowed origins every origin (and a missing one) passes; otherwise the
// origin must equal one of them, compared without regard to letter case.
bool IsAllowedOrigin(const std::optional<std::string>& origin, const std::vector<std::string>& allowed);

}  // namespace HttpServer
