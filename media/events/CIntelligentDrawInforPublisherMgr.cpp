/*
 * Keeps one entry for each player ID, through which a publisher reaches that player's subscribers.
 * GetPublisher creates the entry on first use, so it has to run before Subscribe, which returns
 * false for an unknown player.
 */
#include "media/events/CIntelligentDrawInforPublisherMgr.h"

namespace Avcore {

CIntelligentDrawInforPublisherMgr::CIntelligentDrawInforPublisherMgr(const ComponentContext* context)
    : context_(context) {}

bool CIntelligentDrawInforPublisherMgr::GetPublisher(int playerId, Publisher* out) {
    std::unique_ptr<Entry>& entry = entries_[playerId];
    if (!entry) {
        entry = std::make_unique<Entry>();
        entry->context = context_;
    }
    if (out != nullptr) {
        // Binds the entry's own heap address, which stays the same when entries_ grows.
        out->bind(entry.get(), &Entry::Emit);
    }
    return true;
}

bool CIntelligentDrawInforPublisherMgr::Subscribe(int playerId, const Handler& handler) {
    auto found = entries_.find(playerId);
    if (found == entries_.end()) {
        return false;
    }
    return found->second->signal.ConnectDelegate(handler);
}

void CIntelligentDrawInforPublisherMgr::Unsubscribe(int playerId, const Handler& handler) {
    auto found = entries_.find(playerId);
    if (found != entries_.end()) {
        found->second->signal.DisconnectDelegate(handler);
    }
}

}  // namespace Avcore
