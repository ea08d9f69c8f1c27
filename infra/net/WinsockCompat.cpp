/*
 * Translates address families and socket errors between the interface's numbers and the native
 * ones, and keeps a last error for each thread. Both error directions search one table and take
 * the first match, so row order decides ties. netTakeErrno belongs directly after the failed
 * native call, since a later call may overwrite errno.
 */
#include "infra/net/WinsockCompat.h"
#include "platform/StaticTls.h"

#include <sys/socket.h>

#include <cerrno>
#include <cstring>

namespace General {
namespace NetFramework {

namespace {

PP_THREAD_LOCAL int t_lastError = 0;

struct ErrorPair {
    int native;
    int code;
};

// errno values whose Winsock number differs from a plain offset. EAGAIN keeps its own number 11
// only where it is not the same as EWOULDBLOCK; on Linux both are 11, which callers treat alike.
constexpr ErrorPair kErrors[] = {
    {EINTR, NET_EINTR},
    {EBADF, NET_EBADF},
    {EACCES, NET_EACCES},
    {EFAULT, NET_EFAULT},
    {EINVAL, NET_EINVAL},
    {EMFILE, NET_EMFILE},
    {ENFILE, NET_EMFILE},
    {EWOULDBLOCK, NET_EWOULDBLOCK},
    {EINPROGRESS, NET_EINPROGRESS},
    {EALREADY, NET_EALREADY},
    {ENOTSOCK, NET_ENOTSOCK},
    {EMSGSIZE, NET_EMSGSIZE},
    {EAFNOSUPPORT, NET_EAFNOSUPPORT},
    {EADDRINUSE, NET_EADDRINUSE},
    {EADDRNOTAVAIL, NET_EADDRNOTAVAIL},
    {ENETDOWN, NET_ENETDOWN},
    {ENETUNREACH, NET_ENETUNREACH},
    {ECONNABORTED, NET_ECONNABORTED},
    {ECONNRESET, NET_ECONNRESET},
    {EPIPE, NET_ECONNRESET},
    {ENOBUFS, NET_ENOBUFS},
    {EISCONN, NET_EISCONN},
    {ENOTCONN, NET_ENOTCONN},
    {ETIMEDOUT, NET_ETIMEDOUT},
    {ECONNREFUSED, NET_ECONNREFUSED},
    {EHOSTUNREACH, NET_EHOSTUNREACH},
};

}  // namespace

int toNativeFamily(int family) {
    if (family == NET_AF_INET) {
        return AF_INET;
    }
    if (family == NET_AF_INET6) {
        return AF_INET6;
    }
    // An unknown family such as 7 becomes unspecified instead of failing.
    return AF_UNSPEC;
}

int fromNativeFamily(int nativeFamily) {
    if (nativeFamily == AF_INET) {
        return NET_AF_INET;
    }
    if (nativeFamily == AF_INET6) {
        return NET_AF_INET6;
    }
    return 0;
}

int netGetLastError() {
    return t_lastError;
}

void netSetLastError(int code) {
    t_lastError = code;
}

// A number without a row, 0 included, comes back unchanged.
int netErrorFromErrno(int nativeErrno) {
    for (const ErrorPair& pair : kErrors) {
        if (pair.native == nativeErrno) {
            return pair.code;
        }
    }
    return nativeErrno;
}

// Where two rows share a code the earlier one wins: 10024 gives EMFILE, not ENFILE, and 10054
// gives ECONNRESET, not EPIPE.
int netErrnoFromError(int code) {
    for (const ErrorPair& pair : kErrors) {
        if (pair.code == code) {
            return pair.native;
        }
    }
    return code;
}

int netTakeErrno() {
    t_lastError = netErrorFromErrno(errno);
    return t_lastError;
}

std::string netErrorText(int code) {
    if (code == 0) {
        return "The operation completed successfully.";
    }
    char buffer[512];
    // Relies on the GNU strerror_r, which returns the text and may leave buffer unused, so the
    // result is read through text. On Linux 10035 maps to 11 and a plain 11 passes through, so
    // both give the same message.
    const char* text = strerror_r(netErrnoFromError(code), buffer, sizeof(buffer));
    return text ? std::string(text) : std::string();
}

}  // namespace NetFramework
}  // namespace General
