#pragma once
// One signal per player id for data a player hands out from its library's thread: the producer asks
// once for its publishing delegate, consumers subscribe by player id. Entries stay as long as the
// manager, so a delegate handed out never dangles and a player id used again finds its old
// subscriptions. The managers of the decoded frames and of the analysis data are this, each with
// its own arguments. A producer may hear whether anybody listens (SetDemandHandler), so that it
// asks its library for the data only while somebody does.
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
    // Hears true when a player's entry gains its first subscriber and false when it loses its last.
    using DemandHandler = fastdelegate::FastDelegate1<bool>;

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
        Entry& entry = *found->second;
        const bool wasWanted = entry.signal.SlotCount() > 0;
        const bool connected = entry.signal.ConnectDelegate(handler);
        entry.TellDemand(wasWanted);
        return connected;
    }
    void Unsubscribe(int playerId, const Handler& handler) {
        auto found = entries_.find(playerId);
        if (found != entries_.end()) {
            Entry& entry = *found->second;
            const bool wasWanted = entry.signal.SlotCount() > 0;
            entry.signal.DisconnectDelegate(handler);
            entry.TellDemand(wasWanted);
        }
    }
    bool HasEntry(int playerId) const { return entries_.count(playerId) != 0; }
    // Component thread. Whether anybody listens to the player's publisher now.
    bool HasSubscribers(int playerId) const {
        auto found = entries_.find(playerId);
        return found != entries_.end() && found->second->signal.SlotCount() > 0;
    }
    // Component thread, for the producer that asked for the player's publisher: `handler` (empty to
    // stop) hears each change of demand from now on. A player id used again gets its new producer's.
    void SetDemandHandler(int playerId, const DemandHandler& handler) {
        auto found = entries_.find(playerId);
        if (found != entries_.end()) {
            found->second->demand = handler;
        }
    }

  private:
    struct Entry {
        const ComponentContext* context;
        Signal signal;
        DemandHandler demand;
        void Emit(A1 first, A2 second, A3 third) { signal.Emit(first, second, third); }
        void TellDemand(bool wasWanted) {
            const bool wanted = signal.SlotCount() > 0;
            if (wanted != wasWanted && !demand.empty()) {
                demand(wanted);
            }
        }
    };

    const ComponentContext* context_;
    std::map<int, std::unique_ptr<Entry>> entries_;
};

}  // namespace Avcore
