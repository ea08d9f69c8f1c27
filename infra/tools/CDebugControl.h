#pragma once
// The switches of the reactor's socket flow dump and the debug line level, with the dumps of the
// rule and of the reactor threads. The switches are read without locks by every worker; the
// descriptor list is kept under the thread-module map's mutex.
#include <vector>

namespace General {
namespace NetFramework {

class CDebugControl {
  public:
    enum SockLevel : int { kLess = 0, kMid = 1, kMore = 2 };
    static constexpr int kDefaultLineLevel = 4;

    static bool SockOn();
    static void SetSockOn(bool on);
    static int SockLevel();
    static void SetSockLevel(int level);
    static void SetSockFdAll();
    // Replaces the descriptor list and clears "all".
    static void SetSockFds(const std::vector<int>& fds);
    // Off, level less, "all" cleared, no descriptors.
    static void ResetSockRule();
    // "all" is set or the descriptor is listed.
    static bool SockFdSelected(int fd);

    // The print level of dumps, replies and selected flow lines.
    static int DebugLineLevel();
    static void SetDebugLineLevel(int level);

    static void ShowSockDumpRule();
    static void DumpThreadModALL();
    static void DumpThreadModInfo(int threadId);
};

}  // namespace NetFramework
}  // namespace General
