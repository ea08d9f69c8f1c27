/*
 * Turns accepted TCP connections into server-side TLS streams. An inner acceptor listens, and its
 * descriptor is attached to this object too; Accept takes a connection from it and AcceptStream
 * runs the handshake. The SSL_CTX is built at the first handshake and reused, so changed
 * certificates, exclusions or session options count only after it has been dropped, which a failed
 * handshake does. The cipher rule and the time-out are read for each connection. On success the
 * SSL and the socket move into the caller's CSslStream.
 */
#include "infra/net/CSslAcceptor.h"

#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include "infra/net/CSockStream.h"
#include "infra/net/CSslStream.h"
#include "infra/net/NetErrorText.h"
#include "infra/net/NetLog.h"
#include "infra/net/SslContextSetup.h"
#include "infra/net/WinsockCompat.h"

namespace General {
namespace NetFramework {

namespace {

constexpr const char* kAcceptFunction = "General::NetFramework::CSslAcceptor::Accept";

// The published 2048-bit finite-field group of the TLS library for ephemeral Diffie-Hellman.
EVP_PKEY* makeDhGroup() {
    // The caller owns the returned key; null means failure.
    EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_from_name(nullptr, "DH", nullptr);
    if (context == nullptr) {
        return nullptr;
    }
    EVP_PKEY* parameters = nullptr;
    // The parameter constructor wants a writable char pointer, and its length 0 means that the
    // text ends at the null.
    char group[] = "ffdhe2048";
    OSSL_PARAM settings[] = {OSSL_PARAM_construct_utf8_string(OSSL_PKEY_PARAM_GROUP_NAME, group, 0),
                             OSSL_PARAM_construct_end()};
    if (EVP_PKEY_paramgen_init(context) != 1 || EVP_PKEY_CTX_set_params(context, settings) != 1 ||
        EVP_PKEY_paramgen(context, &parameters) != 1) {
        parameters = nullptr;
    }
    EVP_PKEY_CTX_free(context);
    return parameters;
}

}  // namespace

CSslAcceptor::CSslAcceptor() : CSock(-1, SOCK_TYPE_ACCEPTOR) {
    registerObject();
}

CSslAcceptor::~CSslAcceptor() {
    // The inner acceptor holds the same descriptor number, so it lets go before its own destructor
    // runs.
    m_inner.Detach();
    dropContext();
    m_objects.release();
}

void CSslAcceptor::dropContext() {
    if (m_ctx != nullptr) {
        // SSL_CTX is reference counted: streams accepted earlier keep theirs alive through their
        // SSL.
        SSL_CTX_free(m_ctx);
        m_ctx = nullptr;
    }
}

int CSslAcceptor::SetCertificatePath(const char* folder) {
    // option_valid tests this flag, not the text.
    m_hasFolder = folder != nullptr;
    m_folder = folder ? folder : "";
    return 0;
}

void CSslAcceptor::SetKeyPassword(const char* password) {
    m_password = password ? password : "";
}

void CSslAcceptor::SetSessionOptions(int options) {
    m_sessionOptions = options;
}

// The objects kept here are released by the next call and by the destructor.
void CSslAcceptor::SetCertificateObjects(int flags, const SslCertificateObjects& objects) {
    m_objects.release();
    m_objects = objects;
    m_objectFlags = flags;
}

void CSslAcceptor::SetProtocolExclusions(int exclusions) {
    m_exclusions = exclusions;
}

void CSslAcceptor::SetCipherRule(const char* rule) {
    // Tells a given rule from a null one, which brings back the default.
    m_customCipher = rule ? 1 : 0;
    m_cipherRule = rule ? rule : "";
}

void CSslAcceptor::SetHandshakeTimeout(int milliseconds) {
    m_timeoutSet = true;
    m_timeoutMs = milliseconds;
}

int CSslAcceptor::Open(const CSockAddr* local, int v6Only) {
    int family = local ? local->GetSockFamily() : 0;
    if (family != CSockAddr::SOCKADDR_TYPE_IPV4 && family != CSockAddr::SOCKADDR_TYPE_IPV6) {
        NET_LOG(2, "this:%p %s : invalid local addresst type[%u]!\n", static_cast<void*>(this), NET_FN,
                static_cast<unsigned>(local ? local->GetType() : 0));
        return -1;
    }
    if (m_sockfd >= 0) {
        NET_LOG(3, "this:%p %s : socket fd[%d] has opened, close old first\n", static_cast<void*>(this),
                NET_FN, m_sockfd);
        // Detached before the close, so that the inner acceptor does not keep the number of a
        // closed descriptor.
        m_inner.Detach();
        closeRaw();
    }
    m_inner.Detach();
    if (m_inner.Open(local, v6Only) != 0) {
        NET_LOG(2, "this:%p %s : ssl open error! error:%d, %s\n", static_cast<void*>(this), NET_FN,
                netGetLastError(), getErrString().c_str());
        m_inner.Close();
        return -1;
    }
    int fd = m_inner.GetHandle();
    if (Attach(fd) != 0) {
        NET_LOG(2, "this:%p %s : Attach sockfd failed, m_sockfd: %d, sockfd :%d\n", static_cast<void*>(this),
                NET_FN, m_sockfd, fd);
        return -1;
    }
    return 0;
}

// Waits for a connection, since the listener is put in blocking mode. A failure before the
// handshake's end leaves the target stream untouched.
int CSslAcceptor::Accept(CSslStream* into, CSockAddr* remote) {
    m_inner.SetBlockOpt(true);
    CSock* stream = m_inner.AcceptNew(remote);
    if (stream == nullptr) {
        return -1;
    }
    return AcceptStream(into, stream);
}

// A server needs a certificate source: a folder, or objects with bit 1 of the flags.
bool CSslAcceptor::option_valid() const {
    return m_hasFolder || (m_objectFlags & 2);
}

// Takes ownership of the stream: it is deleted on failure and handed over on success. The target
// must not hold an SSL yet, as SetConnection asserts.
int CSslAcceptor::AcceptStream(CSslStream* into, CSock* stream) {
    if (stream == nullptr) {
        NET_LOG(2, "this:%p %s stream is NULL\n", static_cast<void*>(this), kAcceptFunction);
        return -1;
    }
    if (!option_valid()) {
        NET_LOG(2, "this:%p %s : server need the certificate compulsorily \n", static_cast<void*>(this),
                kAcceptFunction);
        delete stream;
        return -1;
    }
    // In blocking mode a single SSL_accept call carries the whole handshake.
    stream->SetBlockOpt(true);
    if (m_ctx == nullptr) {
        m_ctx = init_ssl_ctx();
    }
    if (m_ctx == nullptr) {
        delete stream;
        return -1;
    }
    int fd = stream->GetHandle();
    SSL* ssl = init_ssl(fd);
    if (ssl == nullptr) {
        dropContext();
        delete stream;
        return -1;
    }
    const char* rule = m_customCipher == 1 ? m_cipherRule.c_str() : CSslStream::kDefaultCipherRule;
    // The rule covers TLS 1.2 and below; TLS 1.3 suites are set by another call. A refused rule is
    // logged and the handshake goes on.
    if (SSL_set_cipher_list(ssl, rule) != 1) {
        NET_LOG(3, "this:%p Cipher List Rule Set Wrong!\n", static_cast<void*>(this));
        ERR_clear_error();
    }
    if (m_timeoutSet) {
        NET_LOG(4, "this:%p Setting the listening timeout to :%dms!\n", static_cast<void*>(this),
                m_timeoutMs);
    } else {
        NET_LOG(4,
                "this:%p The user does not specify the listening timeout, will set the default 5s timeout!\n",
                static_cast<void*>(this));
        // Stored as if the user had set it, so the notice about the default appears once per
        // object.
        m_timeoutSet = true;
        m_timeoutMs = CSslStream::kDefaultHandshakeTimeoutMs;
    }
    // The limit holds for each socket read or write, not for the handshake as a whole.
    set_sock_timeout(fd, m_timeoutMs, m_timeoutMs);
    // Old entries in the thread's error queue would otherwise show up as the cause of this
    // handshake's failure.
    ERR_clear_error();
    int result = SSL_accept(ssl);
    if (result != 1) {
        // Only 1 is a finished handshake; 0 is a handshake the peer ended, below 0 a failure.
        netTakeErrno();
        NET_LOG(2, "this:%p %s : SSL_accept failed, fd[%d], error:%d, %s, %s\n", static_cast<void*>(this),
                kAcceptFunction, m_sockfd, netGetLastError(), getErrString().c_str(),
                getSslErrString().c_str());
        // SSL_set_fd does not give the SSL ownership of the descriptor, so the stream still has to
        // close it.
        SSL_free(ssl);
        dropContext();
        delete stream;
        return -1;
    }
    // Zero removes the limits again, so they do not act on later traffic.
    set_sock_timeout(fd, 0, 0);
    into->SetConnection(ssl);
    into->SetStream(stream);
    // Comes after SetStream, because only then does the target have a descriptor. The stream
    // pointer is already deleted here.
    into->SetBlockOpt(false);
    return 0;
}

SSL_CTX* CSslAcceptor::init_ssl_ctx() {
    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    if (ctx == nullptr) {
        NET_LOG(2, "this:%p %s : SSL_CTX_new failed, errno:%d, %s, %s\n", static_cast<void*>(this), NET_FN,
                netGetLastError(), getErrString().c_str(), getSslErrString().c_str());
        return nullptr;
    }
    if (certificate_setup(ctx) == nullptr) {
        SSL_CTX_free(ctx);
        return nullptr;
    }
    // The initial value 3 sets only the SSLv3 option, as bit 0 has no test here; 12 would exclude
    // TLS 1.0 and 1.1.
    uint64_t options = 0;
    if (m_exclusions & 2) {
        options |= SSL_OP_NO_SSLv3;
    }
    if (m_exclusions & 4) {
        options |= SSL_OP_NO_TLSv1;
    }
    if (m_exclusions & 8) {
        options |= SSL_OP_NO_TLSv1_1;
    }
    SSL_CTX_set_options(ctx, options);
    // Lets a write finish with part of the data, and lets a repeated write come from another
    // buffer address with the same bytes.
    SSL_CTX_set_mode(ctx, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    SSL_CTX_set_session_cache_mode(ctx, m_sessionOptions != 0 ? SSL_SESS_CACHE_SERVER : SSL_SESS_CACHE_OFF);
    // Bit 1 keeps session tickets: options 1 gives the server cache without tickets, options 2
    // gives both.
    if (!(m_sessionOptions & 2)) {
        SSL_CTX_set_options(ctx, SSL_OP_NO_TICKET);
    }
    EVP_PKEY* dh = makeDhGroup();
    // On success the context owns the key; on failure it is freed here and the context is used
    // without it.
    if (dh == nullptr || SSL_CTX_set0_tmp_dh_pkey(ctx, dh) != 1) {
        EVP_PKEY_free(dh);
        ERR_clear_error();
    }
    // P-256 becomes the only group offered for elliptic-curve key exchange.
    if (SSL_CTX_set1_groups_list(ctx, "P-256") != 1) {
        NET_LOG(2, "this:%p %s : Error EC CIPHER context!\n", static_cast<void*>(this), NET_FN);
        ERR_clear_error();
    }
    return ctx;
}

// Returns its argument for success and null for failure; the caller frees the context. Objects
// given with bit 1 take precedence over the folder.
SSL_CTX* CSslAcceptor::certificate_setup(SSL_CTX* ctx) {
    if (m_objectFlags & 1) {
        sslTrustCertificates(ctx, m_objects.caCertificates,
                             SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT);
    }
    if (m_objectFlags & 2) {
        if (SSL_CTX_use_certificate(ctx, m_objects.certificate) != 1) {
            NET_LOG(2, "this:%p %s : SSL_CTX_use_certificate failed, error: %s\n", static_cast<void*>(this),
                    NET_FN, getSslErrString().c_str());
            return nullptr;
        }
        if (SSL_CTX_use_PrivateKey(ctx, m_objects.privateKey) != 1) {
            NET_LOG(2, "this:%p %s : SSL_CTX_use_PrivateKey failed, error: %s\n", static_cast<void*>(this),
                    NET_FN, getSslErrString().c_str());
            return nullptr;
        }
        // Finds a key that does not belong to the certificate now, not in the middle of a
        // handshake.
        if (SSL_CTX_check_private_key(ctx) != 1) {
            NET_LOG(2, "this:%p %s : SSL_CTX_check_private_key failed, error: %s\n", static_cast<void*>(this),
                    NET_FN, getSslErrString().c_str());
            return nullptr;
        }
        sslAddChain(ctx, m_objects.chain);
        return ctx;
    }
    SslFolderFiles files(m_folder);
    return sslUseFolderFiles(ctx, files, m_password, this, NET_FN);
}

SSL* CSslAcceptor::init_ssl(int fd) {
    SSL* ssl = SSL_new(m_ctx);
    if (ssl == nullptr || SSL_set_fd(ssl, fd) != 1) {
        NET_LOG(2, "this:%p %s SSL_new failed, errno:%d, %s, %s\n", static_cast<void*>(this), NET_FN,
                netGetLastError(), getErrString().c_str(), getSslErrString().c_str());
        // SSL_free accepts null, so one branch serves both failures.
        SSL_free(ssl);
        return nullptr;
    }
    return ssl;
}

int CSslAcceptor::set_sock_timeout(int fd, int sendMs, int recvMs) {
    return setSocketTimeouts(fd, sendMs, recvMs, this,
                             "General::NetFramework::CSslAcceptor::set_sock_timeout");
}

}  // namespace NetFramework
}  // namespace General
