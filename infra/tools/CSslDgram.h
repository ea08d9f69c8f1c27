#pragma once
// The session-ticket keys of datagram TLS: three 16-byte values made once per process at run time.
namespace General {
namespace NetFramework {

class CSslDgram {
  public:
    // 0 / -1.
    static int Init();
    static bool KeysReady();
};

}  // namespace NetFramework
}  // namespace General
