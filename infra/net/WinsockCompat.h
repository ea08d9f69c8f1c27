#pragma once
// The socket error numbers and family codes of the library's interface, kept as the system's own,
// mapped to and from the native ones of the BSD socket layer underneath.
#include <string>

namespace General {
namespace NetFramework {

// Socket error numbers seen by callers (Winsock numbering).
enum SockError : int {
    NET_EINTR = 10004,
    NET_EBADF = 10009,
    NET_EACCES = 10013,
    NET_EFAULT = 10014,
    NET_EINVAL = 10022,
    NET_EMFILE = 10024,
    NET_EWOULDBLOCK = 10035,
    NET_EINPROGRESS = 10036,
    NET_EALREADY = 10037,
    NET_ENOTSOCK = 10038,
    NET_EMSGSIZE = 10040,
    NET_EAFNOSUPPORT = 10047,
    NET_EADDRINUSE = 10048,
    NET_EADDRNOTAVAIL = 10049,
    NET_ENETDOWN = 10050,
    NET_ENETUNREACH = 10051,
    NET_ECONNABORTED = 10053,
    NET_ECONNRESET = 10054,
    NET_ENOBUFS = 10055,
    NET_EISCONN = 10056,
    NET_ENOTCONN = 10057,
    NET_ETIMEDOUT = 10060,
    NET_ECONNREFUSED = 10061,
    NET_EHOSTUNREACH = 10065,
    // The plain "try again" number that callers test beside NET_EWOULDBLOCK.
    NET_EAGAIN_PLAIN = 11,
};

// Family codes of the interface: 2 for IPv4 and 23 for IPv6.
constexpr int NET_AF_INET = 2;
constexpr int NET_AF_INET6 = 23;

int toNativeFamily(int family);
int fromNativeFamily(int nativeFamily);

// The calling thread's last socket error (WSAGetLastError / WSASetLastError).
int netGetLastError();
void netSetLastError(int code);
// Takes errno of the last failed native call as the thread's socket error and returns it.
int netTakeErrno();
int netErrorFromErrno(int nativeErrno);
int netErrnoFromError(int code);

// The message text of a socket error number.
std::string netErrorText(int code);

// True for the "repeat the call later" errors: 10035, 10004 and 11.
inline bool netIsSoftError(int code) {
    return code == NET_EWOULDBLOCK || code == NET_EINTR || code == NET_EAGAIN_PLAIN;
}

}  // namespace NetFramework
}  // namespace General
