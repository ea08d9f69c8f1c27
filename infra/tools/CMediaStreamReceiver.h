#pragma once
// The media stream receivers: two groups (0 and 2) of one receiver per processor, built at library
// set-up. A receiver holds the handlers that own streams on it and may run a thread; tearing the
// groups down tells each owner's peer (message 5) and closes the owner.
#include <cstdint>
#include <memory>
#include <vector>

#include "infra/base/CMutex.h"
#include "infra/base/CThreadLite.h"

namespace General {
namespace NetFramework {

class CNetHandler;

class CMediaStreamReceiver {
  public:
    static constexpr int kPeerGoneMessage = 5;

    CMediaStreamReceiver(unsigned index, int group, unsigned groupSize);
    ~CMediaStreamReceiver();
    CMediaStreamReceiver(const CMediaStreamReceiver&) = delete;
    CMediaStreamReceiver& operator=(const CMediaStreamReceiver&) = delete;

    static void CreateReceivers(unsigned count);
    static void DestroyReceivers();
    // Null when the groups are not built or the index is out of range; group is 0 or 2.
    static CMediaStreamReceiver* GetReceiver(int group, unsigned index);
    static unsigned ReceiverCount();

    unsigned Index() const { return m_index; }
    int Group() const { return m_group; }
    unsigned GroupSize() const { return m_groupSize; }
    int64_t Value() const { return m_value; }

    // peerId 0 means the owner has no peer to tell.
    void AddOwner(CNetHandler* owner, int peerId);
    bool RemoveOwner(CNetHandler* owner);
    int OwnerCount();
    // The receiver's thread, taken over; it is ended when the receivers are torn down.
    void SetThread(std::unique_ptr<Infra::CThreadLite> thread);

  private:
    struct Owner {
        CNetHandler* handler;
        int peerId;
    };

    void teardown();

    unsigned m_index;
    int m_group;
    unsigned m_groupSize;
    int64_t m_value;
    std::vector<Owner> m_owners;
    int m_number = 0;
    Infra::CMutex m_mutex;
    std::unique_ptr<Infra::CThreadLite> m_thread;
};

}  // namespace NetFramework
}  // namespace General
