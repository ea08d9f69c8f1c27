#pragma once
// Carries every block of analysis data that the analysis overlay of a player receives, one signal per
// player id. The overlay asks once for its publishing delegate and calls it from the play library's
// analysis thread; consumers subscribe by player id. Entries stay as long as the manager.
#include <map>
#include <memory>

#include "framework/CSignal.h"
#include "framework/ComponentContext.h"
#include "framework/FastDelegate.h"
#include "framework/TypeName.h"

namespace Avcore {

class CIntelligentDrawInforPublisherMgr {
  public:
    // (kind of the block, the block, its length in bytes); the block is valid only during the call.
    using Signal = Foundation::CSignal3<int, void*, int>;
    using Publisher = fastdelegate::FastDelegate3<int, void*, int>;
    using Handler = Publisher;

    explicit CIntelligentDrawInforPublisherMgr(const ComponentContext* context);
    CIntelligentDrawInforPublisherMgr(const CIntelligentDrawInforPublisherMgr&) = delete;
    CIntelligentDrawInforPublisherMgr& operator=(const CIntelligentDrawInforPublisherMgr&) = delete;

    // Component thread. Finds or makes the player's entry; `out` emits its signal. True.
    bool GetPublisher(int playerId, Publisher* out);
    // False while no producer asked for the player's publisher; no entry is made then.
    bool Subscribe(int playerId, const Handler& handler);
    void Unsubscribe(int playerId, const Handler& handler);
    bool HasEntry(int playerId) const { return entries_.count(playerId) != 0; }

  private:
    struct Entry {
        const ComponentContext* context;
        Signal signal;
        void Emit(int kind, void* block, int length) { signal.Emit(kind, block, length); }
    };

    const ComponentContext* context_;
    std::map<int, std::unique_ptr<Entry>> entries_;
};

}  // namespace Avcore

FOUNDATION_TYPE_NAME(class, Avcore::CIntelligentDrawInforPublisherMgr);
