#pragma once
// What a session hands the bytes of its connection to, once the first request chose the kind.
namespace HttpServer {

class IRequestHandler {
  public:
    virtual ~IRequestHandler() = default;
    // First request of a WebSocket; the HTTP handler returns true and does nothing.
    virtual bool handshake(const char* key) = 0;
    // Sends a message to the peer (flag 0 text, other binary, for a WebSocket).
    virtual void sendMsg(int flag, const char* data, int* length) = 0;
    // Handles bytes received on the connection.
    virtual int handleMsg(const char* data, int* length) = 0;
    // The folder files are served from (the WebSocket handler ignores it and answers false).
    virtual bool setRootPath(const char* folder) = 0;
};

}  // namespace HttpServer
