#pragma once
// An HTTP client of the web service: one GET request over TCP or TLS, answering a Digest challenge
// and following a redirect to https on its own. Made by IHttpClientFactorySet; the caller owns it
// until close(), after which the client frees itself.
#include "framework/FastDelegate.h"

namespace Partsdeck {

class IHttpClient {
  public:
    // Tls takes any certificate (devices present their own self-made ones); VerifiedTls takes only a
    // certificate that chains to the system's trusted ones and names the address connected to.
    enum SocketType : int { Tcp = 0, Tls = 1, VerifiedTls = 2 };

    // Called once the connection is up; a negative result fails the request.
    using PrepareCallback = fastdelegate::FastDelegate0<int>;
    // (offset, buffer, capacity) -> bytes written into the buffer; 0 when all is sent.
    using SourceCallback = fastdelegate::FastDelegate3<int, char*, int, int>;
    // (data, length) -> negative failure, 0 reply complete, positive more wanted.
    using SinkCallback = fastdelegate::FastDelegate2<const char*, int, int>;
    // (progress, code, text): (100, 0, "") on success, (-1, code, text) on failure.
    using ResultCallback = fastdelegate::FastDelegate3<int, int, const char*>;
    // (connected): what connect() would have answered.
    using ConnectedCallback = fastdelegate::FastDelegate1<bool>;

    virtual ~IHttpClient() = default;
    virtual bool connect(const char* ip, int port) = 0;
    virtual bool setRequest(const char* user, const char* password, const char* uri, const char* host) = 0;
    // The delegates are copied.
    virtual bool setSendCallback(const PrepareCallback* prepare, const SourceCallback* source) = 0;
    virtual bool setRecvCallback(const SinkCallback* sink, const ResultCallback* result) = 0;
    virtual bool close() = 0;
    // Ends a connect that another thread is making: its name lookup gives up at once and it fails.
    // The client stays the caller's; close() comes only once that connect has returned. A client
    // whose connect never waits has nothing to end.
    virtual void stopConnect() {}
    // The connect (the name lookup, the TCP connect, a TLS handshake) made off the calling thread:
    // false when it cannot begin; else `connected` (copied) is told its outcome once, on a thread of
    // the client's, unless close() came first. A client whose connect never waits tells it at once.
    virtual bool connectLater(const char* ip, int port, const ConnectedCallback* connected) {
        const bool up = connect(ip, port);
        if (connected != nullptr && !connected->empty()) {
            (*connected)(up);
        }
        return true;
    }
};

}  // namespace Partsdeck
