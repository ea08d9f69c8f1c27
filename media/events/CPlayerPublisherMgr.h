#pragma once
// One signal per player id for data a player hands out from its library's thread: the producer asks
// once for its publishing delegate, consumers subscribe by player id. Entries stay as long as the
// manager, so a delegate handed out never dangles and a player id used again finds its old
// subscriptions. The managers of the decoded frames and of the analysis data are this, each with
// its own arguments.
#include <map>
#include <memory>

#include "framework/CSignal.h"
#include "framework/ComponentContext.h"
#include "framework/FastDelegate.h"

namespace Avcore {

template <typename A1, typename A2, typename A3>
class CPlayerPublisherMgr {
  public:
    using Signal = Foundation::CSignal3<A1, A2, A3>;
    using Publisher = fastdelegate::FastDelegate3<A1, A2, A3>;
    using Handler = Publisher;

    explicit CPlayerPublisherMgr(const ComponentContext* context) : context_(context) {}
    CPlayerPublisherMgr(const CPlayerPublisherMgr&) = delete;
    CPlayerPublisherMgr& operator=(const CPlayerPublisherMgr&) = delete;

    // Component thread. Finds or makes the player's entry; `out` emits its signal. True.
    bool GetPublisher(int playerId, Publisher* out) {
        std::unique_ptr<Entry>& entry = entries_[playerId];
        if (!entry) {
            entry = std::make_unique<Entry>();
            entry->context = context_;
        }
        if (out != nullptr) {
            out->bind(entry.get(), &Entry::Emit);
        }
        return true;
    }
    // False while no producer asked for the player's publisher; no entry is made then.
    bool Subscribe(int playerId, const Handler& handler) {
        auto found = entries_.find(playerId);
        if (found == entries_.end()) {
            return false;
        }
        return found->second->signal.ConnectDelegate(handler);
    }
    void Unsubscribe(int playerId, const Handler& handler) {
        auto found = entries_.find(playerId);
        if (found != entries_.end()) {
            found->second->signal.DisconnectDelegate(handler);
        }
    }
    bool HasEntry(int playerId) const { return entries_.count(playerId) != 0; }

  private:
    struct Entry {
        const ComponentContext* context;
        Signal signal;
        void Emit(A1 first, A2 second, A3 third) { signal.Emit(first, second, third); }
    };

    const ComponentContext* context_;
    std::map<int, std::unique_ptr<Entry>> entries_;
};

}  // namespace Avcore
