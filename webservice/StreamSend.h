#pragma once
// Writing a whole buffer to a non-blocking stream: a partial send goes on with the rest, and a
// "would block" waits for the socket to become writable, up to a time limit, so that a slow reader
// delays its own connection only.
#include <cstddef>

namespace HttpServer {

class IHttpSteam;

// True when every byte went out; false on an error, a closed peer or the time limit.
bool SendAll(IHttpSteam& stream, const char* data, size_t length, int timeoutMs);

}  // namespace HttpServer
