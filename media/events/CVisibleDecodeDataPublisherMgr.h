#pragma once
// Carries every decoded frame of a window player to whoever asks for it, one signal per player id.
// The player asks once for its publishing delegate and calls it from the play library's thread;
// consumers subscribe by player id. Entries stay as long as the manager, so a delegate handed out
// never dangles and a player id used again finds its old subscriptions.
#include <map>
#include <memory>

#include "framework/CSignal.h"
#include "framework/ComponentContext.h"
#include "framework/FastDelegate.h"
#include "framework/TypeName.h"
#include "sdkshelf/reelcast/ReelcastApi.h"

namespace Avcore {

class CVisibleDecodeDataPublisherMgr {
  public:
    // (play port, decoded frame, frame facts) as the library gives them; valid only during the call.
    using Signal =
        Foundation::CSignal3<long, const ReelcastApi::DecodedFrame*, const ReelcastApi::FrameInfoEx*>;
    using Publisher =
        fastdelegate::FastDelegate3<long, const ReelcastApi::DecodedFrame*, const ReelcastApi::FrameInfoEx*>;
    using Handler = Publisher;

    explicit CVisibleDecodeDataPublisherMgr(const ComponentContext* context);
    CVisibleDecodeDataPublisherMgr(const CVisibleDecodeDataPublisherMgr&) = delete;
    CVisibleDecodeDataPublisherMgr& operator=(const CVisibleDecodeDataPublisherMgr&) = delete;

    // Component thread. Finds or makes the player's entry; `out` emits its signal. True.
    bool GetPublisher(int playerId, Publisher* out);
    // False while no producer asked for the player's publisher.
    bool Subscribe(int playerId, const Handler& handler);
    void Unsubscribe(int playerId, const Handler& handler);
    bool HasEntry(int playerId) const { return entries_.count(playerId) != 0; }

  private:
    struct Entry {
        const ComponentContext* context;
        Signal signal;
        void Emit(long port, const ReelcastApi::DecodedFrame* decode, const ReelcastApi::FrameInfoEx* frame) {
            signal.Emit(port, decode, frame);
        }
    };

    const ComponentContext* context_;
    std::map<int, std::unique_ptr<Entry>> entries_;
};

}  // namespace Avcore

FOUNDATION_TYPE_NAME(class, Avcore::CVisibleDecodeDataPublisherMgr);
