/*
 * Keeps two pieces of process-wide state, each behind its own mutex: ticket keys drawn from the
 * random source until one call fills all three, and two groups of receiver records that can be
 * built, cleared and built again. Both live in heap objects made at first use and not deleted
 * here, so they stay usable while static objects are destroyed at exit. The file-thread calls hold
 * no state and answer with fixed results.
 */
#include "infra/net/StreamToolHooks.h"

#include <openssl/rand.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "infra/net/NetLog.h"

namespace General {
namespace NetFramework {

namespace {

struct TicketKeys {
    std::mutex mutex;
    unsigned char name[16] = {0};
    unsigned char hmac[16] = {0};
    unsigned char aes[16] = {0};
    bool done = false;
};

TicketKeys& ticketKeys() {
    static TicketKeys* keys = new TicketKeys();
    return *keys;
}

struct Receiver {
    unsigned index;
    int group;
    unsigned groupSize;
    int64_t value;
};

struct ReceiverGroups {
    std::mutex mutex;
    std::vector<Receiver> groups[2];
    bool built = false;
};

ReceiverGroups& receivers() {
    static ReceiverGroups* groups = new ReceiverGroups();
    return *groups;
}

}  // namespace

int CSslDgram::Init() {
    TicketKeys& keys = ticketKeys();
    std::lock_guard<std::mutex> hold(keys.mutex);
    if (keys.done) {
        return 0;
    }
    // The first key came from the pseudo-random source, which the TLS library now serves from the
    // strong one as well.
    if (RAND_bytes(keys.name, sizeof(keys.name)) != 1 || RAND_bytes(keys.hmac, sizeof(keys.hmac)) != 1 ||
        RAND_bytes(keys.aes, sizeof(keys.aes)) != 1) {
        // done stays false here, so the next call draws all three keys afresh, even those already
        // filled.
        NET_LOG(2, "%s : Generate SESSION TICKET KEY  failed\n", "General::NetFramework::CSslDgram::Init");
        return -1;
    }
    keys.done = true;
    return 0;
}

bool CSslDgram::KeysReady() {
    TicketKeys& keys = ticketKeys();
    std::lock_guard<std::mutex> hold(keys.mutex);
    return keys.done;
}

void CMediaStreamReceivers::CreateReceivers(unsigned count) {
    ReceiverGroups& all = receivers();
    std::lock_guard<std::mutex> hold(all.mutex);
    // While the groups stand, a call with another count changes nothing; DestroyReceivers has to
    // run first.
    if (all.built) {
        return;
    }
    for (int g = 0; g < 2; ++g) {
        for (unsigned i = 0; i < count; ++i) {
            // The vector slot and the stored group number differ: count 3 and g 1 give slot 1
            // three records with index 0 to 2, group 2 and value 40000.
            all.groups[g].push_back(Receiver{i, g * 2, count, g == 0 ? 20000 : 40000});
        }
    }
    all.built = true;
}

void CMediaStreamReceivers::DestroyReceivers() {
    ReceiverGroups& all = receivers();
    std::lock_guard<std::mutex> hold(all.mutex);
    all.groups[0].clear();
    all.groups[1].clear();
    all.built = false;
}

unsigned CMediaStreamReceivers::ReceiverCount() {
    ReceiverGroups& all = receivers();
    std::lock_guard<std::mutex> hold(all.mutex);
    return static_cast<unsigned>(all.groups[0].size() + all.groups[1].size());
}

int CFileThread::CreateFileThread(unsigned processors) {
    NET_LOG(2, "createThread failed, threadnum:%u, seq:%u\n", 2 * processors, 0u);
    return -1;
}

int CFileThread::Submit(void* target, int kind, int argument1, int argument2) {
    return 0;
}

void CFileThread::Destroy() {}

bool CFileThread::Running() {
    return false;
}

}  // namespace NetFramework
}  // namespace General
