/*
 * Keeps a process-wide table of receivers and the list of owners on each one. CreateReceivers
 * fills both groups once, GetReceiver lends out pointers, and AddOwner and RemoveOwner keep
 * m_owners and m_number in step under the receiver's mutex. DestroyReceivers empties the table
 * first and then tears each receiver down: its thread ends, the owners' peers are told, and the
 * owners are closed. The destructor runs the same teardown, which finds nothing left to do the
 * second time.
 */
#include "infra/tools/CMediaStreamReceiver.h"

#include <algorithm>

#include "infra/base/CGuard.h"
#include "infra/base/CustomAbort.h"
#include "infra/net/CNetHandler.h"

namespace General {
namespace NetFramework {

namespace {

struct ReceiverGroups {
    Infra::CMutex mutex;
    std::vector<std::unique_ptr<CMediaStreamReceiver>> groups[2];
    bool built = false;
};

ReceiverGroups& receivers() {
    static ReceiverGroups* groups = new ReceiverGroups();
    return *groups;
}

// CreateReceivers relies on the reverse mapping, slot * 2, so the two must change together.
int slotOfGroup(int group) {
    if (group == 0) {
        return 0;
    }
    return group == 2 ? 1 : -1;
}

}  // namespace

CMediaStreamReceiver::CMediaStreamReceiver(unsigned index, int group, unsigned groupSize)
    : m_index(index), m_group(group), m_groupSize(groupSize), m_value(group == 0 ? 20000 : 40000) {}

CMediaStreamReceiver::~CMediaStreamReceiver() {
    teardown();
}

void CMediaStreamReceiver::CreateReceivers(unsigned count) {
    ReceiverGroups& all = receivers();
    Infra::CGuard hold(all.mutex);
    // A repeated call keeps the first set, even if count differs, until DestroyReceivers has run.
    if (all.built) {
        return;
    }
    for (int slot = 0; slot < 2; ++slot) {
        for (unsigned i = 0; i < count; ++i) {
            all.groups[slot].push_back(std::make_unique<CMediaStreamReceiver>(i, slot * 2, count));
        }
    }
    all.built = true;
}

void CMediaStreamReceiver::DestroyReceivers() {
    ReceiverGroups& all = receivers();
    std::vector<std::unique_ptr<CMediaStreamReceiver>> taken[2];
    {
        Infra::CGuard hold(all.mutex);
        taken[0].swap(all.groups[0]);
        taken[1].swap(all.groups[1]);
        all.built = false;
    }
    // Torn down outside the table's lock: closing an owner may call back into a receiver.
    for (auto& group : taken) {
        for (auto& receiver : group) {
            receiver->teardown();
            receiver.reset();
        }
    }
}

// The table keeps ownership, so the pointer must not be used once DestroyReceivers has started.
CMediaStreamReceiver* CMediaStreamReceiver::GetReceiver(int group, unsigned index) {
    int slot = slotOfGroup(group);
    if (slot < 0) {
        return nullptr;
    }
    ReceiverGroups& all = receivers();
    Infra::CGuard hold(all.mutex);
    if (index >= all.groups[slot].size()) {
        return nullptr;
    }
    return all.groups[slot][index].get();
}

unsigned CMediaStreamReceiver::ReceiverCount() {
    ReceiverGroups& all = receivers();
    Infra::CGuard hold(all.mutex);
    return static_cast<unsigned>(all.groups[0].size() + all.groups[1].size());
}

void CMediaStreamReceiver::AddOwner(CNetHandler* owner, int peerId) {
    if (owner == nullptr) {
        return;
    }
    Infra::CGuard hold(m_mutex);
    // Duplicates are not checked: an owner added twice counts as 2 and needs two RemoveOwner
    // calls.
    m_owners.push_back(Owner{owner, peerId});
    ++m_number;
}

bool CMediaStreamReceiver::RemoveOwner(CNetHandler* owner) {
    Infra::CGuard hold(m_mutex);
    auto found =
        std::find_if(m_owners.begin(), m_owners.end(), [&](const Owner& o) { return o.handler == owner; });
    if (found == m_owners.end()) {
        return false;
    }
    m_owners.erase(found);
    --m_number;
    return true;
}

int CMediaStreamReceiver::OwnerCount() {
    Infra::CGuard hold(m_mutex);
    return m_number;
}

void CMediaStreamReceiver::SetThread(std::unique_ptr<Infra::CThreadLite> thread) {
    Infra::CGuard hold(m_mutex);
    m_thread = std::move(thread);
}

void CMediaStreamReceiver::teardown() {
    std::unique_ptr<Infra::CThreadLite> thread;
    std::vector<Owner> owners;
    {
        Infra::CGuard hold(m_mutex);
        thread = std::move(m_thread);
        // With the list already empty, a RemoveOwner made while an owner closes returns false and
        // does not lower the count a second time.
        owners.swap(m_owners);
    }
    // The thread ends before the owners are closed, and without m_mutex held, so it can still take
    // that mutex on its way out.
    if (thread != nullptr) {
        if (!thread->isThreadOver()) {
            thread->cancelThread();
        }
        thread->destroyThread();
        thread.reset();
    }
    for (const Owner& owner : owners) {
        if (owner.peerId != 0) {
            owner.handler->Notify(owner.peerId, kPeerGoneMessage, 0);
        }
        owner.handler->Close();
        Infra::CGuard hold(m_mutex);
        // The count falls only after each Close, so OwnerCount still includes the owners waiting
        // to be closed.
        --m_number;
    }
    Infra::CGuard hold(m_mutex);
    // An owner added during the teardown would leave the count above 0, which is treated as fatal.
    if (m_number != 0) {
        custom_abort("m_number == 0", __PRETTY_FUNCTION__, __FILE__, __LINE__);
    }
}

}  // namespace NetFramework
}  // namespace General
