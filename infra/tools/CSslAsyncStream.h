#pragma once
// A TLS stream for non-blocking sends (socket type 8): a send that would block gives 0 and is
// repeated later with at least the same bytes, as the TLS library requires.
#include <openssl/ssl.h>

#include "infra/net/CSock.h"

namespace General {
namespace NetFramework {

class CSslAsyncStream : public CSock {
  public:
    // One TLS record at most per send, so that a repeated send always covers the pending one.
    static constexpr unsigned kMaxWrite = 16384;

    CSslAsyncStream();
    ~CSslAsyncStream() override;

    // Takes over a connected descriptor and its TLS connection; the stream frees both.
    int SetConnection(int fd, SSL* ssl);
    SSL* connection() const { return m_ssl; }

    // Bytes sent, 0 when it would block, -1 on error.
    int Send(const char* data, unsigned len);

  private:
    SSL* m_ssl = nullptr;
};

}  // namespace NetFramework
}  // namespace General
