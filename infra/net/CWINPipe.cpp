/*
 * Builds a connected pair of stream sockets over the loopback address and moves bytes through
 * them. CreatePipe leaves both descriptors to its caller, which passes them to Read and Write.
 * Both return the byte count, 0 to repeat later and -1 on failure.
 */
#include "infra/net/CWINPipe.h"

#include <sys/socket.h>

#include "infra/net/CSockAcceptor.h"
#include "infra/net/CSockAddrIPv4.h"
#include "infra/net/CSockManager.h"
#include "infra/net/CSockStream.h"
#include "infra/net/NetLog.h"
#include "infra/net/WinsockCompat.h"

namespace General {
namespace NetFramework {

bool CWINPipe::CreatePipe(int fds[2], bool blocking) {
    CSockAcceptor listener;
    // Port 0 lets the system choose a free port, so the real one must be read back before
    // connecting.
    CSockAddrIPv4 loopback("127.0.0.1", 0);
    if (listener.Open(&loopback) != 0) {
        return false;
    }
    CSockAddrIPv4 bound;
    if (listener.GetLocalAddr(&bound) != 0) {
        return false;
    }
    listener.SetBlockOpt(true);
    CSockStream writer;
    writer.SetBlockOpt(true);
    // One thread can do both ends: the connection completes in the listener's backlog before
    // Accept is called.
    if (writer.Connect(&bound) != 0) {
        return false;
    }
    CSockStream reader;
    reader.SetBlockOpt(true);
    if (listener.Accept(&reader) != 0) {
        return false;
    }
    reader.SetBlockOpt(blocking);
    writer.SetBlockOpt(blocking);
    if (reader.GetBlockOpt() != blocking || writer.GetBlockOpt() != blocking) {
        return false;
    }
    // Detached only once nothing can fail any more, so fds stays unwritten when false is returned.
    fds[0] = reader.Detach();
    fds[1] = writer.Detach();
    return true;
}

// The size must be above 0, since recv also gives 0 for an empty buffer and that is taken as a
// disconnect.
int CWINPipe::Read(int fd, char* buffer, int size) {
    ssize_t n = ::recv(fd, buffer, static_cast<size_t>(size), 0);
    if (n > 0) {
        return static_cast<int>(n);
    }
    if (n == 0) {
        NET_LOG(2, "socket disconnected\n");
        return -1;
    }
    int error = netTakeErrno();
    if (netIsSoftError(error)) {
        return 0;
    }
    if (error != NET_ECONNRESET) {
        NET_LOG(2, "recv failed, %s\n", netErrorText(error).c_str());
    }
    return -1;
}

int CWINPipe::Write(int fd, const char* data, int len) {
    // MSG_NOSIGNAL turns a closed peer into an error instead of a SIGPIPE that could end the
    // process. Fewer than len bytes may be taken.
    ssize_t n = ::send(fd, data, static_cast<size_t>(len), MSG_NOSIGNAL);
    if (n >= 0) {
        return static_cast<int>(n);
    }
    int error = netTakeErrno();
    if (netIsSoftError(error)) {
        return 0;
    }
    NET_LOG(2, "send failed! %s\n", netErrorText(error).c_str());
    return -1;
}

}  // namespace NetFramework
}  // namespace General
