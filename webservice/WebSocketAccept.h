#pragma once
// The Sec-WebSocket-Accept value of the opening handshake: base64 of the SHA-1 digest of the key
// followed by the protocol's fixed GUID.
#include <string>
#include <string_view>

namespace HttpServer {

std::string ComputeWebSocketAccept(std::string_view key);

}  // namespace HttpServer
