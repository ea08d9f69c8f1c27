/*
 * Implements the TCP client side and byte transfer of a stream socket. Both connect calls check
 * the address families, open a fresh descriptor, bind the optional local address and then connect.
 * Connect may return while the handshake is still running, and GetConnectStatus later fetches its
 * outcome; synConnect waits in blocking mode under a time limit. Send and Recv share one
 * convention: a positive count is progress, 0 means try again later, and -1 is a failure.
 */
#include "infra/net/CSockStream.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>

#include "infra/net/CSockManager.h"
#include "infra/net/NetLog.h"
#include "infra/net/WinsockCompat.h"

namespace General {
namespace NetFramework {

namespace {

// Turns the class's own family code into the system constant; the two numberings differ, so a code
// must not go to socket() directly.
int nativeFamilyOf(int kindFamily) {
    return kindFamily == CSockAddr::SOCKADDR_TYPE_IPV6 ? AF_INET6 : AF_INET;
}

// The base address class has no port accessor, so the port is read from the raw form. An address
// that yields no raw form gives 0.
int portOf(const CSockAddr* address) {
    sockaddr_storage raw{};
    if (address->GetAddr(reinterpret_cast<sockaddr*>(&raw)) == nullptr) {
        return 0;
    }
    if (raw.ss_family == AF_INET6) {
        return ntohs(reinterpret_cast<const sockaddr_in6*>(&raw)->sin6_port);
    }
    return ntohs(reinterpret_cast<const sockaddr_in*>(&raw)->sin_port);
}

int setTimeoutOption(int fd, int option, int ms) {
    timeval value{};
    // Splits milliseconds into seconds and microseconds: 1500 becomes 1 s and 500000 us. Zero in
    // both fields means no time limit.
    value.tv_sec = ms / 1000;
    value.tv_usec = (ms % 1000) * 1000;
    return setsockopt(fd, SOL_SOCKET, option, &value, sizeof(value));
}

}  // namespace

// Sets the receive limit first; if the send limit then fails, the new receive limit stays in
// force. The owner and function arguments serve only the log lines.
int setSocketTimeouts(int fd, int sendMs, int recvMs, const void* owner, const char* function) {
    if (setTimeoutOption(fd, SO_RCVTIMEO, recvMs) != 0) {
        netTakeErrno();
        NET_LOG(2, "this:%p %s :Set SO_RCVTIMEO failed! fd[%d], send_t[%d], recv_t[%d], errno:%d,%s\n", owner,
                function, fd, sendMs, recvMs, netGetLastError(), netErrorText(netGetLastError()).c_str());
        return -1;
    }
    if (setTimeoutOption(fd, SO_SNDTIMEO, sendMs) != 0) {
        netTakeErrno();
        NET_LOG(2, "this:%p %s :Set SO_SNDTIMEO failed! fd[%d], send_t[%d], recv_t[%d], errno:%d,%s\n", owner,
                function, fd, sendMs, recvMs, netGetLastError(), netErrorText(netGetLastError()).c_str());
        return -1;
    }
    return 0;
}

CSockStream::CSockStream() : CSock(-1, SOCK_TYPE_STREAM) {
    registerObject();
}

// Returns the common family, 1 or 2, or -1. Storage addresses are judged by the family they hold,
// so one holding IPv4 can be paired with a plain IPv4 address, while an unset one is refused. A
// null remote fails and a null local is fine.
int CSockStream::checkFamilies(const CSockAddr* remote, const CSockAddr* local, const char* function) {
    int family = remote ? remote->GetSockFamily() : 0;
    if (family != CSockAddr::SOCKADDR_TYPE_IPV4 && family != CSockAddr::SOCKADDR_TYPE_IPV6) {
        NET_LOG(2, "this:%p %s : SockAddr remote type[%u] error\n", static_cast<void*>(this), function,
                static_cast<unsigned>(remote ? remote->GetType() : 0));
        return -1;
    }
    if (local != nullptr && local->GetSockFamily() != family) {
        NET_LOG(2, "this:%p %s : SockAddr local type[%u] error\n", static_cast<void*>(this), function,
                static_cast<unsigned>(local->GetType()));
        return -1;
    }
    return family;
}

int CSockStream::openSocket(int family, const char* function) {
    // One object has one descriptor, so reconnecting closes the old one before its number is
    // replaced.
    if (m_sockfd >= 0) {
        NET_LOG(3, "this:%p %s : socket fd[%d] has opened, close old first\n", static_cast<void*>(this),
                function, m_sockfd);
        closeRaw();
    }
    // SOCK_CLOEXEC sets close-on-exec at creation, leaving no gap in which another thread's fork
    // and exec could inherit the descriptor.
    int fd = ::socket(nativeFamilyOf(family), SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fd < 0) {
        netTakeErrno();
        NET_LOG(2, "this:%p %s : create socket failed! error:%d, %s\n", static_cast<void*>(this), function,
                netGetLastError(), netErrorText(netGetLastError()).c_str());
        return -1;
    }
    adoptNewDescriptor(fd);
    return set_block_opt() == 0 ? 0 : -1;
}

// Runs between opening and connecting, since connect would otherwise choose the local address and
// port itself. Without a local address it succeeds and leaves that choice to the system.
int CSockStream::bindLocal(const CSockAddr* local, const char* function) {
    if (local == nullptr) {
        return 0;
    }
    // sockaddr_storage has room for either family, while GetAddrLen gives bind the exact length of
    // the one in use.
    sockaddr_storage raw{};
    local->GetAddr(reinterpret_cast<sockaddr*>(&raw));
    if (::bind(m_sockfd, reinterpret_cast<sockaddr*>(&raw), static_cast<socklen_t>(local->GetAddrLen())) !=
        0) {
        netTakeErrno();
        NET_LOG(2, "this:%p %s : bind failed! port[%d], fd[%d], error:%d, %s\n", static_cast<void*>(this),
                function, portOf(local), m_sockfd, netGetLastError(),
                netErrorText(netGetLastError()).c_str());
        return -1;
    }
    return 0;
}

int CSockStream::Connect(const CSockAddr* remote, const CSockAddr* local) {
    const char* function = "General::NetFramework::CSockStream::Connect";
    int family = checkFamilies(remote, local, function);
    // The order matters: the family check comes first, so a bad address leaves an already open
    // socket untouched.
    if (family < 0 || openSocket(family, function) != 0 || bindLocal(local, function) != 0) {
        return -1;
    }
    sockaddr_storage raw{};
    remote->GetAddr(reinterpret_cast<sockaddr*>(&raw));
    if (::connect(m_sockfd, reinterpret_cast<sockaddr*>(&raw),
                  static_cast<socklen_t>(remote->GetAddrLen())) == 0) {
        return 0;
    }
    int error = netTakeErrno();
    // On a non-blocking socket these codes mean the handshake has started, so 0 here does not
    // promise a connection. Wait until the socket is writable, then ask GetConnectStatus.
    if (error == NET_EINPROGRESS || error == NET_EWOULDBLOCK) {
        return 0;
    }
    NET_LOG(2, "this:%p %s : connect faield! fd[%d], error:%d, %s\n", static_cast<void*>(this), function,
            m_sockfd, error, netErrorText(error).c_str());
    Close();
    m_sockfd = -1;
    return -1;
}

int CSockStream::synConnect(const CSockAddr* remote, const CSockAddr* local, int timeoutMs) {
    const char* function = "General::NetFramework::CSockStream::synConnect";
    int family = checkFamilies(remote, local, function);
    if (family < 0 || openSocket(family, function) != 0) {
        return -1;
    }
    // Remembers the mode so that a non-blocking socket can be switched back after the connection
    // is made.
    bool wasBlocking = m_block;
    if (!wasBlocking) {
        SetBlockOpt(true);
    }
    NET_LOG(4, "this:%p %s : The sockfd: %d is block! Set TCP connection timeout to: %dms\n",
            static_cast<void*>(this), function, m_sockfd, timeoutMs);
    // On Linux the send timeout also limits a blocking connect, so it must be set before that
    // call. A timeoutMs of 0 sets no limit of its own.
    if (setSocketTimeouts(m_sockfd, timeoutMs, timeoutMs, this, function) != 0 ||
        bindLocal(local, function) != 0) {
        return -1;
    }
    sockaddr_storage raw{};
    remote->GetAddr(reinterpret_cast<sockaddr*>(&raw));
    // Every error is final here, including EINPROGRESS, which Linux reports when the send timeout
    // ends a blocking connect.
    if (::connect(m_sockfd, reinterpret_cast<sockaddr*>(&raw),
                  static_cast<socklen_t>(remote->GetAddrLen())) != 0) {
        int error = netTakeErrno();
        NET_LOG(2, "this:%p %s : connect faield! fd[%d], error:%d, %s\n", static_cast<void*>(this), function,
                m_sockfd, error, netErrorText(error).c_str());
        Close();
        m_sockfd = -1;
        return -1;
    }
    if (!wasBlocking) {
        SetBlockOpt(false);
    }
    // Clears both limits, which were meant for the handshake only; otherwise later blocking sends
    // and receives would time out as well.
    return setSocketTimeouts(m_sockfd, 0, 0, this, function);
}

// Reading SO_ERROR also clears it, so a failure is reported once and a second call can return 0.
// It is 0 during the handshake too, so call this only after the socket has become writable.
int CSockStream::GetConnectStatus() {
    int pending = 0;
    socklen_t length = sizeof(pending);
    if (getsockopt(m_sockfd, SOL_SOCKET, SO_ERROR, &pending, &length) != 0) {
        netTakeErrno();
        NET_LOG(2, "this:%p %s : getsockopt error, fd[%d], error:%d, %s\n", static_cast<void*>(this), NET_FN,
                m_sockfd, netGetLastError(), netErrorText(netGetLastError()).c_str());
        return -2;
    }
    if (pending != 0) {
        NET_LOG(2, "this:%p %s : error: %d\n", static_cast<void*>(this), NET_FN, netErrorFromErrno(pending));
        return -2;
    }
    return 0;
}

int CSockStream::Send(const char* data, unsigned len) {
    if (data == nullptr || len == 0) {
        NET_LOG(2, "this:%p %s : send failed! buf[%p], len[%d], fd[%d]\n", static_cast<void*>(this), NET_FN,
                static_cast<const void*>(data), static_cast<int>(len), m_sockfd);
        return -1;
    }
    // MSG_NOSIGNAL turns a write to a closed connection into an error return instead of a SIGPIPE,
    // which by default ends the process. The count may be short: if 400 of 1000 bytes were taken,
    // the caller sends the remaining 600.
    ssize_t sent = ::send(m_sockfd, data, len, MSG_NOSIGNAL);
    if (sent >= 0) {
        return static_cast<int>(sent);
    }
    int error = netTakeErrno();
    // Nothing was sent but the connection still stands, so the caller can retry the same data.
    if (netIsSoftError(error)) {
        return 0;
    }
    NET_LOG(2, "this:%p %s : send failed! buf[%p], len[%u], fd[%d], error:%d, %s\n", static_cast<void*>(this),
            NET_FN, static_cast<const void*>(data), len, m_sockfd, error, netErrorText(error).c_str());
    return -1;
}

int CSockStream::Recv(char* buffer, unsigned len) {
    if (buffer == nullptr || len == 0) {
        NET_LOG(2, "this:%p %s : recv failed! buf[%p], len[%d], fd[%d]\n", static_cast<void*>(this), NET_FN,
                static_cast<void*>(buffer), static_cast<int>(len), m_sockfd);
        return -1;
    }
    ssize_t received = ::recv(m_sockfd, buffer, len, 0);
    if (received > 0) {
        return static_cast<int>(received);
    }
    // The peer has closed its side. Since 0 already means "no data yet", this is returned as -1,
    // and the error code is set by hand because recv leaves errno alone in this case.
    if (received == 0) {
        netSetLastError(NET_ECONNRESET);
        return -1;
    }
    int error = netTakeErrno();
    if (netIsSoftError(error)) {
        return 0;
    }
    // A reset is an ordinary way for a connection to end, so it is returned without a log line.
    if (error == NET_ECONNRESET) {
        return -1;
    }
    NET_LOG(2, "this:%p %s : recv failed, buf[%p], len[%u], fd[%d], error:%d, %s\n", static_cast<void*>(this),
            NET_FN, static_cast<void*>(buffer), len, m_sockfd, error, netErrorText(error).c_str());
    return -1;
}

}  // namespace NetFramework
}  // namespace General
