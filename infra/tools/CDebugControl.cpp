/*
 * Holds the process-wide switches for socket debug output and prints them, along with the module
 * each pool thread is working on. The on flag and the levels are atomics read without a lock,
 * while the descriptor selection is guarded by the mutex of the pool's thread-module map. Setters
 * change the rule for later readers, and the dump methods write through the log at the adjustable
 * line level.
 */
#include "infra/tools/CDebugControl.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "infra/base/CGuard.h"
#include "infra/base/CThreadManager.h"
#include "infra/net/CThreadPool.h"
#include "infra/net/NetLog.h"

namespace General {
namespace NetFramework {

namespace {

constexpr int kFdListTextSize = 128;

struct SockRule {
    std::atomic<bool> on{false};
    std::atomic<int> level{CDebugControl::kLess};
    std::atomic<int> lineLevel{CDebugControl::kDefaultLineLevel};
    // Both under the thread-module map's mutex.
    bool all = false;
    std::set<int> fds;
};

// Allocated once and not freed, so threads still running during process exit can keep using it.
SockRule& rule() {
    static SockRule* state = new SockRule();
    return *state;
}

// The level is read again for each line, so a change takes effect even in the middle of a dump.
#define DEBUG_LINE(...) NET_LOG(CDebugControl::DebugLineLevel(), __VA_ARGS__)

std::string threadName(int threadId) {
    std::string name;
    Infra::CThreadManager::instance()->getThreadName(threadId, name);
    return name;
}

void dumpThread(const CThreadPool::ThreadModuleInfo& info) {
    std::string name = threadName(info.thread);
    if (!info.hasModule) {
        DEBUG_LINE("<NetFrameWork Debug>---- thread[%lu], name[%s], module[NULL]\n",
                   static_cast<unsigned long>(info.thread), name.c_str());
        return;
    }
    DEBUG_LINE("<NetFrameWork Debug>---- thread[%lu], name[%s], module[%s], obj_id[%ld]\n",
               static_cast<unsigned long>(info.thread), name.c_str(), info.className.c_str(),
               static_cast<long>(info.objectId));
}

void dumpThreadHeader() {
    DEBUG_LINE("<NetFrameWork Debug>----------------------- thread module info ------------------------\n");
}

}  // namespace

bool CDebugControl::SockOn() {
    // Relaxed order is enough for a lone flag, but a reader may see a new on value together with
    // an old level.
    return rule().on.load(std::memory_order_relaxed);
}

void CDebugControl::SetSockOn(bool on) {
    rule().on = on;
}

int CDebugControl::SockLevel() {
    return rule().level.load(std::memory_order_relaxed);
}

void CDebugControl::SetSockLevel(int level) {
    rule().level = level;
}

void CDebugControl::SetSockFdAll() {
    Infra::CGuard hold(CThreadPool::ThreadModuleMutex());
    // The listed descriptors stay stored, but while all is set they make no difference to the
    // selection.
    rule().all = true;
}

void CDebugControl::SetSockFds(const std::vector<int>& fds) {
    Infra::CGuard hold(CThreadPool::ThreadModuleMutex());
    // An explicit list replaces the "all" choice. Duplicates collapse in the set, and an empty
    // list selects no descriptor.
    rule().all = false;
    rule().fds = std::set<int>(fds.begin(), fds.end());
}

// Returns the socket rule to its initial values but leaves the debug line level as it was.
void CDebugControl::ResetSockRule() {
    SockRule& state = rule();
    state.on = false;
    state.level = kLess;
    Infra::CGuard hold(CThreadPool::ThreadModuleMutex());
    state.all = false;
    state.fds.clear();
}

bool CDebugControl::SockFdSelected(int fd) {
    Infra::CGuard hold(CThreadPool::ThreadModuleMutex());
    // Tests the selection only. Whether socket debugging is on at all is a separate question,
    // answered by SockOn.
    return rule().all || rule().fds.count(fd) != 0;
}

int CDebugControl::DebugLineLevel() {
    return rule().lineLevel.load(std::memory_order_relaxed);
}

void CDebugControl::SetDebugLineLevel(int level) {
    rule().lineLevel = level;
}

void CDebugControl::ShowSockDumpRule() {
    SockRule& state = rule();
    DEBUG_LINE(
        "<NetFrameWork Debug>--------------------------- socket debug info ----------------------------\n");
    DEBUG_LINE("<NetFrameWork Debug> sm_sock_on    = %s .\n", SockOn() ? "true" : "false");
    int level = SockLevel();
    if (level == kLess) {
        DEBUG_LINE("<NetFrameWork Debug> sm_sock_level = less .\n");
    } else if (level == kMid) {
        DEBUG_LINE("<NetFrameWork Debug> sm_sock_level = mid .\n");
    } else if (level == kMore) {
        DEBUG_LINE("<NetFrameWork Debug> sm_sock_level = more .\n");
    } else {
        DEBUG_LINE("<NetFrameWork Debug> sm_sock_level = unkown %d .\n", level);
    }
    bool all = false;
    char list[kFdListTextSize] = {0};
    {
        // The selection is copied to locals under the mutex and logged after its release, so the
        // lock isn't held during log output.
        Infra::CGuard hold(CThreadPool::ThreadModuleMutex());
        all = state.all;
        for (int fd : state.fds) {
            size_t used = std::strlen(list);
            int written = std::snprintf(list + used, sizeof(list) - used, "%d ", fd);
            // snprintf returns the length it needed, so a sum reaching the buffer size means the
            // number was truncated. Three-digit descriptors take 4 characters each: 31 of them
            // fill 124, and the next would need 128 plus the terminator, so the list ends there.
            if (written < 0 || used + static_cast<size_t>(written) >= sizeof(list)) {
                list[used] = '\0';  // a number that does not fit whole is left out
                break;
            }
        }
    }
    if (all) {
        DEBUG_LINE("<NetFrameWork Debug> sm_sock_fd    = all .\n");
    } else if (list[0] != '\0') {
        DEBUG_LINE("<NetFrameWork Debug> sm_sock_fd    = %s .\n", list);
    } else {
        DEBUG_LINE("<NetFrameWork Debug> sm_sock_fd    = none .\n");
    }
    DEBUG_LINE(
        "<NetFrameWork Debug>--------------------------------------------------------------------------\n");
}

void CDebugControl::DumpThreadModALL() {
    dumpThreadHeader();
    for (const CThreadPool::ThreadModuleInfo& info : CThreadPool::ThreadModuleInfos()) {
        dumpThread(info);
    }
}

void CDebugControl::DumpThreadModInfo(int threadId) {
    dumpThreadHeader();
    for (const CThreadPool::ThreadModuleInfo& info : CThreadPool::ThreadModuleInfos()) {
        // The header is already printed at this point, so an unknown id still yields a header
        // followed by the "not found" line.
        if (info.thread == threadId) {
            dumpThread(info);
            return;
        }
    }
    DEBUG_LINE("<NetFrameWork Debug>---- thread[%lu] not found\n", static_cast<unsigned long>(threadId));
}

}  // namespace NetFramework
}  // namespace General
