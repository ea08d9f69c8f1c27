#pragma once
// A connected loopback socket pair that wakes the multiplexer's wait.

namespace General {
namespace NetFramework {

class CWINPipe {
  public:
    // fds[0] is the read end (the accepted socket), fds[1] the write end (the connecting socket).
    static bool CreatePipe(int fds[2], bool blocking);
    static int Read(int fd, char* buffer, int size);
    static int Write(int fd, const char* data, int len);
};

}  // namespace NetFramework
}  // namespace General
