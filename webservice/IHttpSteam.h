#pragma once
// The stream interface over one network stream, shared by the server side and the HTTP client.
// send/recv give a positive count, 0 for "would block", -1 for an error or a closed peer.
namespace General {
namespace NetFramework {
class CSock;
class CSockAddr;
}  // namespace NetFramework
}  // namespace General

namespace HttpServer {

class IHttpSteam {
  public:
    virtual ~IHttpSteam() = default;
    virtual bool init() = 0;
    virtual int connect(const General::NetFramework::CSockAddr* remote,
                        const General::NetFramework::CSockAddr* local) = 0;
    virtual int getHandle() = 0;
    virtual bool isOpen() = 0;
    virtual void close() = 0;
    virtual int send(const char* data, int length) = 0;
    virtual int recv(char* buffer, int length) = 0;
    virtual int getConnectStatus() = 0;
    virtual General::NetFramework::CSock* getSock() = 0;
};

}  // namespace HttpServer
