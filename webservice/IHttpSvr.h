#pragma once
// A listening server of the web service.
namespace HttpServer {

class IHttpSvr {
  public:
    virtual ~IHttpSvr() = default;
    // The listening port (the system's choice for port 0), or 0 on failure.
    virtual int open(const char* ip, int port, bool tls) = 0;
    // Closes every connection and the listener, and ends the server.
    virtual bool close() = 0;
    virtual bool setRootPath(const char* folder) = 0;
};

}  // namespace HttpServer
