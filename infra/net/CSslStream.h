#pragma once
// A TLS client stream (and the stream an accepting TLS listener hands out). Send and Recv follow
// the stream convention: n > 0 bytes, 0 to repeat later, -1 for a finished stream.
#include <openssl/ssl.h>

#include <mutex>
#include <string>

#include "infra/net/CSock.h"
#include "infra/net/SslCertificateObjects.h"

namespace General {
namespace NetFramework {

class CSslStream : public CSock {
  public:
    static constexpr const char* kDefaultCipherRule = "ALL:!EXPORT:!LOW:!aNULL:!eNULL:!SSLv2:!DES:!RC4:!3DES";
    static constexpr int kDefaultHandshakeTimeoutMs = 5000;

    CSslStream();
    ~CSslStream() override;

    int SetCertificatePath(const char* folder);
    void SetKeyPassword(const char* password);
    // Bit 0 chooses cache A (set) or B; bit 1 allows tickets; bit 2 keys sessions by number.
    void SetSessionOptions(int options);
    void SetSessionNumber(unsigned number);
    // Bit 0: trust the objects' CA certificates and verify the peer; bit 1: use their certificate
    // and key. The objects are taken over.
    void SetCertificateObjects(int flags, const SslCertificateObjects& objects);
    void SetCipherRule(const char* rule);
    // The limit of the TCP connect and, apart, of the whole handshake (not of each of its reads).
    void SetHandshakeTimeout(int milliseconds);
    void SetServerName(const char* name);
    // The server's certificate must chain to the system's trusted certificates and name `host` (an
    // IP address or a host name); without it (the default) any certificate is taken, as devices
    // present their own self-made ones. Set before Connect.
    void SetVerifyPeer(const char* host);
    // Why the last handshake refused the server's certificate; "" when it did not.
    const std::string& VerifyError() const { return m_verifyError; }

    int Connect(const CSockAddr* remote, const CSockAddr* local = nullptr);
    // Ends a Connect that another thread makes: a handshake in progress fails at once, one not yet
    // begun fails when it begins. Thread-safe; the stream is then good for nothing but its end.
    void AbortConnect();
    // The handshake over a connected TCP stream; on success the stream is taken over and destroyed.
    int ConnectStream(CSock* tcp);
    int SetStream(CSock* tcp);
    int SetConnection(SSL* ssl);
    int Send(const char* data, unsigned len);
    int Recv(char* buffer, unsigned len);

    bool SessionReused() const { return m_sessionReused != 0; }
    SSL* connection() const { return m_ssl; }

  private:
    SSL_CTX* init_ssl_ctx();
    SSL_CTX* certificate_setup(SSL_CTX* ctx);
    SSL* init_ssl(int fd);
    int save_session(SSL* ssl, CSock* tcp);
    int set_session(SSL* ssl, CSock* tcp);
    int sessionKey(CSock* tcp, bool create, std::string& key);
    void freeConnection();
    int softOrFail(int result, const char* operation, unsigned len);
    // SSL_connect over the non-blocking fd until it ends, the limit passes or the connect is aborted.
    int handshake(int fd);
    bool watchHandshake(int fd);
    void unwatchHandshake();

    SSL* m_ssl = nullptr;
    SSL_CTX* m_ctx = nullptr;
    bool m_hasFolder = false;
    std::string m_folder;
    std::string m_password;
    int m_sessionReused = 0;
    int m_sessionOptions = 0;
    unsigned m_sessionNumber = 0;
    int m_objectFlags = 0;
    SslCertificateObjects m_objects;
    int m_customCipher = 0;
    std::string m_cipherRule;
    int m_handshakeTimeout = kDefaultHandshakeTimeoutMs;
    std::string m_serverName;
    std::string m_verifyHost;
    std::string m_verifyError;
    // The descriptor of a handshake in progress, and whether the connect was aborted (AbortConnect).
    std::mutex m_abortMutex;
    int m_handshakeFd = -1;
    bool m_aborted = false;
};

// The pass-phrase callback shared by client and server contexts: copies at most the buffer's size.
int sslPasswordCallback(char* buffer, int size, int rwflag, void* userdata);

}  // namespace NetFramework
}  // namespace General
