#pragma once
// IHttpSteam over one stream object of the network library (a plain TCP stream here).
#include "infra/net/CSockStream.h"
#include "webservice/IHttpSteam.h"

namespace HttpServer {

template <class Stream, int Tls>
class CHttpStream final : public IHttpSteam {
  public:
    bool init() override { return true; }
    int connect(const General::NetFramework::CSockAddr* remote,
                const General::NetFramework::CSockAddr* local) override {
        return m_stream.Connect(remote, local);
    }
    int getHandle() override { return m_stream.GetHandle(); }
    bool isOpen() override { return m_stream.GetHandle() != -1; }
    void close() override { m_stream.Close(); }
    int send(const char* data, int length) override {
        return length <= 0 ? -1 : m_stream.Send(data, static_cast<unsigned>(length));
    }
    int recv(char* buffer, int length) override {
        return length <= 0 ? -1 : m_stream.Recv(buffer, static_cast<unsigned>(length));
    }
    int getConnectStatus() override { return m_stream.GetConnectStatus(); }
    General::NetFramework::CSock* getSock() override { return &m_stream; }

  private:
    Stream m_stream;
};

using CPlainHttpStream = CHttpStream<General::NetFramework::CSockStream, 0>;

// A stream for an accepted connection; null for TLS, whose listener this build does not offer.
IHttpSteam* CreateServerStream(bool tls);
// A stream for an outgoing connection; null for type 1 (TLS) in this build.
IHttpSteam* CreateClientStream(int socketType);

}  // namespace HttpServer
