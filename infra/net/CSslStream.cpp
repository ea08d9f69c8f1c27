/*
 * Carries one TLS connection over an attached descriptor. As a client, Connect opens TCP, and
 * ConnectStream builds the context and the SSL, offers a cached session and runs the handshake
 * under a deadline. A server connection arrives with its handshake done, through SetConnection and
 * then SetStream. Send and Recv then move the data, and softOrFail sorts their results into repeat
 * and failure. The setters only store values that the connect path reads, so they come before
 * Connect. AbortConnect shares a flag and a descriptor with the handshake under m_abortMutex.
 */
#include "infra/net/CSslStream.h"

#include <openssl/err.h>
#include <openssl/x509v3.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>

#include "infra/base/CustomAbort.h"
#include "infra/base/FileSystem.h"
#include "infra/net/CSockAddrStorage.h"
#include "infra/net/CSockStream.h"
#include "infra/net/NetErrorText.h"
#include "infra/net/NetLog.h"
#include "infra/net/SessionCache.h"
#include "infra/net/SslContextSetup.h"
#include "infra/net/WinsockCompat.h"

namespace General {
namespace NetFramework {

// The library uses the returned length, so no ending null is written. A password longer than the
// buffer is cut to its size, and 0 means that there is none.
int sslPasswordCallback(char* buffer, int size, int rwflag, void* userdata) {
    const auto* password = static_cast<const std::string*>(userdata);
    if (password == nullptr || buffer == nullptr || size <= 0) {
        return 0;
    }
    int length = static_cast<int>(password->size());
    if (length > size) {
        length = size;
    }
    std::memcpy(buffer, password->data(), static_cast<size_t>(length));
    return length;
}

CSslStream::CSslStream() : CSock(-1, SOCK_TYPE_SSL_STREAM) {
    registerObject();
}

CSslStream::~CSslStream() {
    // The base class destructor runs later, so the descriptor is still attached for the closing
    // message.
    freeConnection();
    m_objects.release();
}

void CSslStream::freeConnection() {
    if (m_ssl != nullptr) {
        // Sends the closing message once and does not wait for the peer's.
        SSL_shutdown(m_ssl);
        SSL_free(m_ssl);
        m_ssl = nullptr;
    }
    // Null for a server connection, whose context belongs to the acceptor.
    if (m_ctx != nullptr) {
        SSL_CTX_free(m_ctx);
        m_ctx = nullptr;
    }
}

int CSslStream::SetCertificatePath(const char* folder) {
    if (folder == nullptr) {
        m_hasFolder = false;
        m_folder.clear();
        return 0;
    }
    m_folder = folder;
    m_hasFolder = true;
    return 0;
}

void CSslStream::SetKeyPassword(const char* password) {
    m_password = password ? password : "";
}

void CSslStream::SetSessionOptions(int options) {
    m_sessionOptions = options;
}

// The number picks the cache entry to resume when bit 2 of the session options is set; 0 means no
// entry.
void CSslStream::SetSessionNumber(unsigned number) {
    m_sessionNumber = number;
}

// The set held so far is released here, and the new one by the next call or by the destructor.
void CSslStream::SetCertificateObjects(int flags, const SslCertificateObjects& objects) {
    m_objects.release();
    m_objects = objects;
    m_objectFlags = flags;
}

void CSslStream::SetCipherRule(const char* rule) {
    m_customCipher = rule ? 1 : 0;
    m_cipherRule = rule ? rule : "";
}

// Connect applies the value twice, to the TCP connect and then to the handshake: 5000 allows up to
// about 10 s in all.
void CSslStream::SetHandshakeTimeout(int milliseconds) {
    m_handshakeTimeout = milliseconds;
}

// Only sent to the server as a hint for choosing its certificate; the check of the name depends on
// SetVerifyPeer.
void CSslStream::SetServerName(const char* name) {
    m_serverName = name ? name : "";
}

// A host turns on the check of both the certificate chain and the name, against the system's
// trusted certificates.
void CSslStream::SetVerifyPeer(const char* host) {
    m_verifyHost = host ? host : "";
}

namespace {

// The name the certificate must carry: an IP address is compared with its IP entries, anything
// else with its DNS names.
bool ExpectPeerName(SSL* ssl, const std::string& host) {
    // The parameters belong to the SSL and are not freed here.
    X509_VERIFY_PARAM* param = SSL_get0_param(ssl);
    if (param == nullptr) {
        return false;
    }
    // Fails for text that is not an IP address, which is what leads to the DNS branch.
    if (X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str()) == 1) {
        return true;
    }
    return X509_VERIFY_PARAM_set1_host(param, host.c_str(), host.size()) == 1;
}

}  // namespace

// Opens TCP within the handshake limit and then runs TLS on it.
int CSslStream::Connect(const CSockAddr* remote, const CSockAddr* local) {
    int kind = remote ? remote->GetType() : 0;
    if (kind != CSockAddr::SOCKADDR_TYPE_IPV4 && kind != CSockAddr::SOCKADDR_TYPE_IPV6 &&
        kind != CSockAddr::SOCKADDR_TYPE_STORAGE) {
        NET_LOG(2, "this:%p %s : connect error, address type[%u] error!\n", static_cast<void*>(this), NET_FN,
                static_cast<unsigned>(kind));
        return -1;
    }
    auto* tcp = new CSockStream();
    // The TCP connect runs in blocking mode; ConnectStream switches the mode for the handshake.
    tcp->SetBlockOpt(true);
    if (tcp->synConnect(remote, local, m_handshakeTimeout) != 0) {
        NET_LOG(2, "this:%p connect error!\n", static_cast<void*>(this));
        delete tcp;
        return -1;
    }
    int result = ConnectStream(tcp);
    if (result != 0) {
        // ConnectStream deletes the socket only when it succeeds.
        delete tcp;
    }
    return result;
}

int CSslStream::ConnectStream(CSock* tcp) {
    const char* function = "General::NetFramework::CSslStream::Connect";
    // One connection at a time: overwriting these pointers would leak the earlier SSL and context.
    INFRA_ASSERT(m_ctx == NULL && m_ssl == NULL);
    // The handshake waits in poll, within its limit, on a non-blocking descriptor.
    tcp->SetBlockOpt(false);
    m_ctx = init_ssl_ctx();
    if (m_ctx == nullptr) {
        NET_LOG(2, "this:%p %s : init ssl_ctx_st error! errno:%d, %s\n", static_cast<void*>(this), function,
                netGetLastError(), getErrString().c_str());
        return -1;
    }
    int fd = tcp->GetHandle();
    m_ssl = init_ssl(fd);
    if (m_ssl == nullptr) {
        NET_LOG(2, "this:%p %s : init ssl_st error! errno:%d, %s\n", static_cast<void*>(this), function,
                netGetLastError(), getErrString().c_str());
        SSL_CTX_free(m_ctx);
        m_ctx = nullptr;
        return -1;
    }
    m_verifyError.clear();
    // Set before the handshake, because the check takes place inside it. A name that cannot be set
    // ends the attempt, so the connection does not go on unchecked.
    if (!m_verifyHost.empty() && !ExpectPeerName(m_ssl, m_verifyHost)) {
        NET_LOG(2, "this:%p %s : the name %s cannot be checked against a certificate\n",
                static_cast<void*>(this), function, m_verifyHost.c_str());
        SSL_free(m_ssl);
        m_ssl = nullptr;
        SSL_CTX_free(m_ctx);
        m_ctx = nullptr;
        return -1;
    }
    const char* rule = m_customCipher == 1 ? m_cipherRule.c_str() : kDefaultCipherRule;
    // A refused rule is logged and does not stop the connect.
    if (SSL_set_cipher_list(m_ssl, rule) != 1) {
        NET_LOG(2, "this:%p %s : Cipher List Rule Set Wrong! errno:%d, %s\n", static_cast<void*>(this),
                function, netGetLastError(), getSslErrString().c_str());
    }
    if (!m_serverName.empty() && SSL_set_tlsext_host_name(m_ssl, m_serverName.c_str()) != 1) {
        NET_LOG(3, "this:%p Unable to set TLS servername extension.\n", static_cast<void*>(this));
    }
    // Has to come before SSL_connect, which offers the session to the server. The result is
    // ignored, since without a session the handshake is simply a full one.
    set_session(m_ssl, tcp);
    const int result = handshake(fd);
    if (result == 1) {
        // Comes while the socket still has its descriptor, because the cache key may need the
        // peer's address.
        save_session(m_ssl, tcp);
        if (Attach(fd) != 0) {
            NET_LOG(2, "this:%p %s : Attach sockfd failed, m_sockfd: %d, sockfd :%d\n",
                    static_cast<void*>(this), function, m_sockfd, fd);
            return -1;
        }
        // The descriptor now belongs to this object, so the socket gives it up before it is
        // deleted.
        tcp->Detach();
        delete tcp;
        return 0;
    }
    // SSL_get_error also looks at the thread's error queue, so it runs before the logging below.
    int sslError = SSL_get_error(m_ssl, result);
    netTakeErrno();
    const long verified = SSL_get_verify_result(m_ssl);
    if (!m_verifyHost.empty() && verified != X509_V_OK) {
        // Kept as text, because the SSL that holds the result is freed below.
        m_verifyError = X509_verify_cert_error_string(verified);
        NET_LOG(2, "this:%p the certificate of %s was refused: %s\n", static_cast<void*>(this),
                m_verifyHost.c_str(), m_verifyError.c_str());
    }
    NET_LOG(2, "this:%p SSL_connect failed, fd[%d] return:%d, SSL_get_error: %d, errno:%d, %s, %s\n",
            static_cast<void*>(this), fd, result, sslError, netGetLastError(), getErrString().c_str(),
            getSslErrString().c_str());
    NET_LOG(2, "this:%p SSL_state_string_long: %s\n", static_cast<void*>(this), SSL_state_string_long(m_ssl));
    NET_LOG(2, "this:%p ERR_error_string: %s\n", static_cast<void*>(this), getSslErrString().c_str());
    SSL_free(m_ssl);
    m_ssl = nullptr;
    SSL_CTX_free(m_ctx);
    m_ctx = nullptr;
    return -1;
}

// Meant for another thread while Connect runs. A handshake under way is woken from poll by the
// shutdown; one that has not begun is refused by watchHandshake.
void CSslStream::AbortConnect() {
    std::lock_guard<std::mutex> lock(m_abortMutex);
    m_aborted = true;
    if (m_handshakeFd >= 0) {
        // The descriptor stays open until the handshake has left it: only its traffic ends here.
        ::shutdown(m_handshakeFd, SHUT_RDWR);
    }
}

bool CSslStream::watchHandshake(int fd) {
    // Testing the flag and publishing the descriptor under one lock leaves no gap in which an
    // abort could miss both.
    std::lock_guard<std::mutex> lock(m_abortMutex);
    if (m_aborted) {
        return false;
    }
    m_handshakeFd = fd;
    return true;
}

void CSslStream::unwatchHandshake() {
    std::lock_guard<std::mutex> lock(m_abortMutex);
    // From here on an abort no longer touches the descriptor, whose number may be reused once it
    // is closed.
    m_handshakeFd = -1;
}

// Returns 1 for a finished handshake and another value for a failure, a time-out or an abort.
int CSslStream::handshake(int fd) {
    using Clock = std::chrono::steady_clock;
    if (!watchHandshake(fd)) {
        return -1;
    }
    // One limit for the whole handshake: a server that trickles its bytes does not stretch it.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(m_handshakeTimeout);
    int result = 0;
    for (;;) {
        // SSL_get_error can misread a result when older errors are still queued, so the queue is
        // emptied before each attempt.
        ERR_clear_error();
        result = SSL_connect(m_ssl);
        if (result == 1) {
            break;
        }
        // The handshake goes both ways, so each round asks anew which direction it is waiting for.
        const int wanted = SSL_get_error(m_ssl, result);
        if (wanted != SSL_ERROR_WANT_READ && wanted != SSL_ERROR_WANT_WRITE) {
            break;
        }
        // What is left of the common limit: after 4200 of 5000 ms, poll may wait 800.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd watched{fd, static_cast<short>(wanted == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT), 0};
        // The test for 0 or less comes first, because poll takes a negative time-out as waiting
        // without end.
        if (left.count() <= 0 || ::poll(&watched, 1, static_cast<int>(left.count())) <= 0) {
            NET_LOG(2, "this:%p the handshake did not end within %d ms\n", static_cast<void*>(this),
                    m_handshakeTimeout);
            result = -1;
            break;
        }
    }
    unwatchHandshake();
    std::lock_guard<std::mutex> lock(m_abortMutex);
    // An abort that arrives just as the handshake finishes still counts, so the caller does not
    // get a connection that was shut down.
    return m_aborted ? -1 : result;
}

// Takes ownership of the socket. It is detached first, so deleting it leaves the descriptor open;
// a null socket changes nothing.
int CSslStream::SetStream(CSock* tcp) {
    if (tcp == nullptr) {
        return -1;
    }
    int fd = tcp->Detach();
    int result = Attach(fd);
    if (result != 0) {
        NET_LOG(2, "this:%p %s : SetStream Attach failed ret = %d!\n", static_cast<void*>(this), NET_FN,
                result);
    }
    delete tcp;
    return 0;
}

// Takes ownership of an SSL whose handshake is done. m_ctx stays null, since the SSL holds its own
// reference to the context.
int CSslStream::SetConnection(SSL* ssl) {
    INFRA_ASSERT(m_ctx == NULL && m_ssl == NULL);
    if (ssl == nullptr) {
        return -1;
    }
    m_ssl = ssl;
    return 0;
}

// Gives 0 when the call can be repeated later and -1 when the stream is finished, which includes a
// peer that closed in the normal way.
int CSslStream::softOrFail(int result, const char* operation, unsigned len) {
    int sslError = SSL_get_error(m_ssl, result);
    // Taken before logging can overwrite errno.
    int error = netTakeErrno();
    // Reading may need a write and writing may need a read, so both wants are accepted for every
    // operation.
    if (sslError == SSL_ERROR_WANT_READ || sslError == SSL_ERROR_WANT_WRITE ||
        (sslError == SSL_ERROR_SYSCALL && netIsSoftError(error))) {
        ERR_clear_error();
        return 0;
    }
    const char* getErrorLabel = std::strcmp(operation, "SSL_read") == 0 ? "SSL_get_error:" : "SSL_get_error=";
    NET_LOG(3, "this:%p %s error! fd:%d, len:%u, %s%d, errno:%d,%s\n", static_cast<void*>(this), operation,
            m_sockfd, len, getErrorLabel, sslError, error, netErrorText(error).c_str());
    // Empties the queue as it logs, so no entry is left to confuse the thread's next TLS call.
    for (unsigned long code = ERR_get_error(); code != 0; code = ERR_get_error()) {
        char text[256];
        ERR_error_string_n(code, text, sizeof(text));
        NET_LOG(3, "this:%p %s error! fd:%d, len:%u, ERR_error_string:%s, errno:%d,%s\n",
                static_cast<void*>(this), operation, m_sockfd, len, text, error, netErrorText(error).c_str());
    }
    const char* lastLabel = std::strcmp(operation, "SSL_read") == 0 ? "ERR_get_error:0" : "ERR_get_error=0";
    NET_LOG(3, "this:%p %s error! fd:%d, len:%u, %s, errno:%d,%s\n", static_cast<void*>(this), operation,
            m_sockfd, len, lastLabel, error, netErrorText(error).c_str());
    return -1;
}

// May accept only part of the data: with 40000 bytes, one record of 16384 can be the result, and
// the caller sends the rest. After 0 the same bytes have to be sent again.
int CSslStream::Send(const char* data, unsigned len) {
    if (!sslSendArgumentsValid(this, NET_FN, data, len, m_ssl, m_sockfd)) {
        return -1;
    }
    ERR_clear_error();
    int written = SSL_write(m_ssl, data, static_cast<int>(len));
    if (written > 0) {
        return written;
    }
    return softOrFail(written, "SSL_write", len);
}

// Hands out at most what one decrypted record still holds. Bytes kept inside the SSL do not make
// the descriptor readable, so a caller that waits with poll has to repeat Recv until it gives 0.
int CSslStream::Recv(char* buffer, unsigned len) {
    if (buffer == nullptr || len == 0) {
        NET_LOG(2, "this:%p %s : recv failed! buf[%p], len[%d], fd[%d]\n", static_cast<void*>(this), NET_FN,
                static_cast<void*>(buffer), static_cast<int>(len), m_sockfd);
        return -1;
    }
    if (m_ssl == nullptr) {
        NET_LOG(3, "this:%p %s : Recv failed!, m_ssl:%p, fd:%d\n", static_cast<void*>(this), NET_FN,
                static_cast<void*>(m_ssl), m_sockfd);
        return -1;
    }
    ERR_clear_error();
    char probe = 0;
    // SSL_pending only counts bytes already decrypted, so this peek makes the library read a
    // record first; the byte stays in place.
    int peeked = SSL_peek(m_ssl, &probe, 1);
    if (peeked <= 0) {
        return softOrFail(peeked, "SSL_peek", len);
    }
    int pending = SSL_pending(m_ssl);
    if (pending <= 0) {
        return 0;
    }
    // Staying within the pending bytes means SSL_read needs nothing from the socket: with 300
    // pending, a length of 4096 reads 300, and a length of 100 leaves 200 for the next call.
    int wanted = pending < static_cast<int>(len) ? pending : static_cast<int>(len);
    int read = SSL_read(m_ssl, buffer, wanted);
    if (read > 0) {
        return read;
    }
    return softOrFail(read, "SSL_read", len);
}

// Builds the client context; null means failure, with the context already freed.
SSL_CTX* CSslStream::init_ssl_ctx() {
    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    if (ctx == nullptr) {
        NET_LOG(2, "this:%p %s : SSL_CTX_new failed, errno:%d, %s, %s\n", static_cast<void*>(this), NET_FN,
                netGetLastError(), getErrString().c_str(), getSslErrString().c_str());
        return nullptr;
    }
    if (certificate_setup(ctx) == nullptr) {
        SSL_CTX_free(ctx);
        return nullptr;
    }
    if (!m_verifyHost.empty()) {
        // The system's trusted certificates (SSL_CERT_FILE and SSL_CERT_DIR name others).
        if (SSL_CTX_set_default_verify_paths(ctx) != 1) {
            NET_LOG(2, "this:%p %s : the trusted certificates cannot be read, %s\n", static_cast<void*>(this),
                    NET_FN, getSslErrString().c_str());
            SSL_CTX_free(ctx);
            return nullptr;
        }
        // On a client this makes a bad chain or a wrong name end the handshake.
        SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
    }
    SSL_CTX_set_mode(ctx, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    // Sessions are kept in SessionCache and not in the context, which is freed together with this
    // stream.
    SSL_CTX_set_session_cache_mode(ctx, m_sessionOptions != 0
                                            ? (SSL_SESS_CACHE_CLIENT | SSL_SESS_CACHE_NO_INTERNAL)
                                            : SSL_SESS_CACHE_OFF);
    // Bit 1 of the options keeps session tickets on.
    if (!(m_sessionOptions & 2)) {
        SSL_CTX_set_options(ctx, SSL_OP_NO_TICKET);
    }
    return ctx;
}

// A client certificate is optional, so having no source is a success. Objects are applied first
// and the folder after them, when both are set. Null means failure, and the caller frees the
// context.
SSL_CTX* CSslStream::certificate_setup(SSL_CTX* ctx) {
    if (m_objectFlags & 1) {
        sslTrustCertificates(ctx, m_objects.caCertificates, SSL_VERIFY_PEER);
    }
    if (m_objectFlags & 2) {
        if (SSL_CTX_use_certificate(ctx, m_objects.certificate) != 1) {
            NET_LOG(2, "this:%p %s : SSL_CTX_use_certificate failed, errno:%d, %s, %s\n",
                    static_cast<void*>(this), NET_FN, netGetLastError(), getErrString().c_str(),
                    getSslErrString().c_str());
            return nullptr;
        }
        if (SSL_CTX_use_PrivateKey(ctx, m_objects.privateKey) != 1) {
            NET_LOG(2, "this:%p %s : SSL_CTX_use_PrivateKey failed, errno:%d, %s, %s\n",
                    static_cast<void*>(this), NET_FN, netGetLastError(), getErrString().c_str(),
                    getSslErrString().c_str());
            return nullptr;
        }
        // Stops a mismatched pair here, before any connection uses it.
        if (SSL_CTX_check_private_key(ctx) != 1) {
            NET_LOG(2, "this:%p %s : SSL_CTX_check_private_key failed, errno:%d, %s, %s\n",
                    static_cast<void*>(this), NET_FN, netGetLastError(), getErrString().c_str(),
                    getSslErrString().c_str());
            return nullptr;
        }
        sslAddChain(ctx, m_objects.chain);
    }
    if (!m_hasFolder) {
        return ctx;
    }
    SslFolderFiles files(m_folder);
    // Absent files only mean connecting without the folder's certificate; files that exist but
    // fail to load end the connect.
    if (!Infra::accessFile(files.certificate, 0) || !Infra::accessFile(files.key, 0)) {
        NET_LOG(3, "this:%p cacert.pem or privkey.pem is inexistent!\n", static_cast<void*>(this));
        return ctx;
    }
    return sslUseFolderFiles(ctx, files, m_password, this, NET_FN);
}

SSL* CSslStream::init_ssl(int fd) {
    SSL* ssl = SSL_new(m_ctx);
    if (ssl == nullptr || SSL_set_fd(ssl, fd) != 1) {
        NET_LOG(2, "this:%p init ssl_st error! fd[%d], errno:%d,%s\n", static_cast<void*>(this), fd,
                netGetLastError(), getErrString().c_str());
        // Covers both failures, as SSL_free accepts null. The descriptor stays with its socket.
        SSL_free(ssl);
        return nullptr;
    }
    return ssl;
}

// Makes the text under which a session is cached. Bit 2 of the options selects a number, otherwise
// it is the peer's address and port; bit 0 selects the cache. With options 5 and number 7 the key
// is "#7" in CacheA.
int CSslStream::sessionKey(CSock* tcp, bool create, std::string& key) {
    if (m_sessionOptions & 4) {
        SessionCache& cache = (m_sessionOptions & 1) ? SessionCache::CacheA() : SessionCache::CacheB();
        if (create) {
            // Saving draws a fresh number, while looking up uses the one already set.
            m_sessionNumber = cache.NextNumber();
        }
        // Room enough: the largest 32-bit number makes 11 characters and the ending null.
        char text[16];
        std::snprintf(text, sizeof(text), "#%u", m_sessionNumber);
        key = text;
        return 0;
    }
    CSockAddrStorage peer;
    if (tcp->GetRemoteAddr(&peer) != 0) {
        NET_LOG(2, "this:%p %s: GetRemoteAddr failed! sockfd : %d\n", static_cast<void*>(this), NET_FN,
                tcp->GetHandle());
        return -1;
    }
    char address[128] = {0};
    peer.GetIpString(address, sizeof(address));
    // Holds the longest address text of 127 characters plus a colon, a port and the null.
    char text[160];
    std::snprintf(text, sizeof(text), "%s:%d", address, peer.GetPort());
    key = text;
    return 0;
}

int CSslStream::save_session(SSL* ssl, CSock* tcp) {
    // A connection that was offered a cached session does not store another one.
    if (m_sessionOptions == 0 || m_sessionReused != 0) {
        return 0;
    }
    std::string key;
    if (sessionKey(tcp, true, key) != 0) {
        return -1;
    }
    SSL_SESSION* session = SSL_get1_session(ssl);
    if (session == nullptr) {
        return 0;
    }
    SessionCache& cache = (m_sessionOptions & 1) ? SessionCache::CacheA() : SessionCache::CacheB();
    cache.Save(session, key);
    // Gives back the reference that SSL_get1_session added.
    SSL_SESSION_free(session);
    return 0;
}

int CSslStream::set_session(SSL* ssl, CSock* tcp) {
    // With numbered keys, 0 means that there is nothing to look up yet.
    if (m_sessionOptions == 0 || ((m_sessionOptions & 4) && m_sessionNumber == 0)) {
        return 0;
    }
    std::string key;
    if (sessionKey(tcp, false, key) != 0) {
        return -1;
    }
    SessionCache& cache = (m_sessionOptions & 1) ? SessionCache::CacheA() : SessionCache::CacheB();
    SSL_SESSION* session = cache.Find(key);
    if (session == nullptr) {
        return 0;
    }
    SSL_set_session(ssl, session);
    // Makes save_session skip this connection.
    m_sessionReused = 1;
    // SSL_set_session takes its own reference, so the one from the lookup is released.
    SSL_SESSION_free(session);
    return 0;
}

}  // namespace NetFramework
}  // namespace General
