#pragma once
// The TLS client stream in the shape the stream wrapper expects: its connect finishes the TCP connect
// and the handshake, so by the time the socket is watched the connection is up.
#include "infra/net/CSslStream.h"

namespace HttpServer {

class CClientSslStream final : public General::NetFramework::CSslStream {
  public:
    int GetConnectStatus() { return 0; }
};

}  // namespace HttpServer
