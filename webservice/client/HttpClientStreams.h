#pragma once
// The stream an HTTP client talks through: TLS for socket type 1, plain TCP for any other.
#include "webservice/IHttpSteam.h"

namespace HttpServer {

// Null when no stream can be made.
IHttpSteam* CreateHttpClientStream(int socketType);

}  // namespace HttpServer
