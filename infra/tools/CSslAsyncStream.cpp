/*
 * Wraps a TLS connection on a non-blocking socket, so that a write ends in bytes taken, "try again
 * later" or failure. SetConnection must succeed before Send can do anything, and it works once per
 * object. From then on the destructor frees the TLS object, and the base class closes the
 * descriptor.
 */
#include "infra/tools/CSslAsyncStream.h"

#include <openssl/err.h>

#include <cerrno>
#include <cstring>

#include "infra/net/NetLog.h"
#include "infra/net/SslContextSetup.h"
#include "infra/net/WinsockCompat.h"

namespace General {
namespace NetFramework {

CSslAsyncStream::CSslAsyncStream() : CSock(-1, SOCK_TYPE_SSL_ASYNC_STREAM) {
    registerObject();
}

CSslAsyncStream::~CSslAsyncStream() {
    if (m_ssl != nullptr) {
        SSL_free(m_ssl);
    }
    // The descriptor is closed by the socket base.
}

int CSslAsyncStream::SetConnection(int fd, SSL* ssl) {
    // A stream that already holds a descriptor refuses a second one. On -1 nothing was taken over,
    // so the caller still has to free both.
    if (fd < 0 || ssl == nullptr || m_sockfd >= 0) {
        return -1;
    }
    adoptNewDescriptor(fd);
    m_ssl = ssl;
    // Partial writes let SSL_write report the bytes of a finished record; the moving buffer lets a
    // retry come from another address, as when a caller has copied the unsent bytes elsewhere.
    SSL_set_mode(m_ssl, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    set_block_opt();
    return 0;
}

int CSslAsyncStream::Send(const char* data, unsigned len) {
    if (!sslSendArgumentsValid(this, NET_FN, data, len, m_ssl, m_sockfd)) {
        return -1;
    }
    // With len 20000 only 16384 bytes are tried, so a result below len is normal and the caller
    // must offer the other 3616 again.
    unsigned chunk = len < kMaxWrite ? len : kMaxWrite;
    // SSL_get_error also looks at this thread's error queue, and errno is read below, so leftovers
    // of an earlier call would be taken for the result of this write.
    ERR_clear_error();
    errno = 0;
    int result = SSL_write(m_ssl, data, static_cast<int>(chunk));
    if (result > 0) {
        return result;
    }
    int savedErrno = errno;
    int socketError = netErrorFromErrno(savedErrno);
    if (savedErrno == EAGAIN || savedErrno == EINTR || netIsSoftError(socketError)) {
        return 0;
    }
    int sslError = SSL_get_error(m_ssl, result);
    if (sslError == SSL_ERROR_WANT_READ || sslError == SSL_ERROR_WANT_WRITE) {
        return 0;
    }
    const char* errnoText = std::strerror(savedErrno);
    NET_LOG(3, "this:%p SSL_write error! fd:%d, len:%u, SSL_get_error=%d, errno:%d,%s\n",
            static_cast<void*>(this), m_sockfd, len, sslError, savedErrno, errnoText);
    unsigned long queued = 0;
    char text[256];
    // ERR_get_error removes what it returns, so the loop also leaves the queue empty for the next
    // TLS call on this thread.
    while ((queued = ERR_get_error()) != 0) {
        ERR_error_string_n(queued, text, sizeof(text));
        NET_LOG(3, "this:%p SSL_write error! fd:%d, len:%u, ERR_error_string:%s, errno:%d,%s\n",
                static_cast<void*>(this), m_sockfd, len, text, savedErrno, errnoText);
    }
    NET_LOG(3, "this:%p SSL_write error! fd:%d, len:%u, ERR_get_error=0, errno:%d,%s\n",
            static_cast<void*>(this), m_sockfd, len, savedErrno, errnoText);
    return -1;
}

}  // namespace NetFramework
}  // namespace General
