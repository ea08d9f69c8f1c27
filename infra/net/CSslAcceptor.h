#pragma once
// A TLS listener: accepts a TCP connection and performs the server handshake into a CSslStream.
#include <openssl/ssl.h>

#include <string>

#include "infra/net/CSockAcceptor.h"
#include "infra/net/SslCertificateObjects.h"

namespace General {
namespace NetFramework {

class CSslStream;

class CSslAcceptor : public CSock {
  public:
    CSslAcceptor();
    ~CSslAcceptor() override;

    int SetCertificatePath(const char* folder);
    void SetKeyPassword(const char* password);
    void SetSessionOptions(int options);
    // Bit 0 additionally makes a client certificate mandatory.
    void SetCertificateObjects(int flags, const SslCertificateObjects& objects);
    // Bit 0 excludes SSLv2, bit 1 SSLv3, bit 2 TLS 1.0, bit 3 TLS 1.1.
    void SetProtocolExclusions(int exclusions);
    void SetCipherRule(const char* rule);
    void SetHandshakeTimeout(int milliseconds);

    int Open(const CSockAddr* local, int v6Only = 1);
    int Accept(CSslStream* into, CSockAddr* remote = nullptr);
    int AcceptStream(CSslStream* into, CSock* stream);

    bool HasServerContext() const { return m_ctx != nullptr; }

  private:
    bool option_valid() const;
    SSL_CTX* init_ssl_ctx();
    SSL_CTX* certificate_setup(SSL_CTX* ctx);
    SSL* init_ssl(int fd);
    int set_sock_timeout(int fd, int sendMs, int recvMs);
    void dropContext();

    CSockAcceptor m_inner;
    bool m_hasFolder = false;
    std::string m_folder;
    std::string m_password;
    int m_verifyMode = 0;
    SSL_CTX* m_ctx = nullptr;
    int m_sessionOptions = 0;
    int m_objectFlags = 0;
    SslCertificateObjects m_objects;
    int m_exclusions = 3;
    int m_customCipher = 0;
    std::string m_cipherRule;
    bool m_timeoutSet = false;
    int m_timeoutMs = 0;
};

}  // namespace NetFramework
}  // namespace General
