#pragma once
// Start and stop switch of the network library and owner of the pool table.
#include <vector>

namespace General {
namespace NetFramework {

class CThreadPool;
struct SEvent;

class CNetThread {
  public:
    static constexpr int kMaxPools = 64;

    static int CreateThreadPool(int threadCount, bool withFileThreads);
    static int DestroyThreadPool();
    static int check_on_init(int threadCount, bool withFileThreads);
    static int check_on_destroy();

    static CThreadPool* GetPool(int pool);
    // Queues a record (and the records chained behind it) on a pool, or frees it without a pool.
    static int PostToPool(int pool, SEvent* record);

    // Dump forwarders for the console command, on pool 0.
    static void DumpSockEvent(int fd);
    static void DumpSockEventArray(const std::vector<int>& fds);
    static void DumpNethandlerEvent(long long objectId);

    static int RefCount();
    static int State();
    static unsigned ProcessorCount();
};

}  // namespace NetFramework
}  // namespace General
