#pragma once
// Per-window handlers of mouse events; for each event the handler that bids highest takes it (then
// the higher rank, then the newer handler). No lock: used on the component thread only.
#include <cstdint>
#include <map>
#include <vector>

#include "framework/CBigNumber.h"
#include "interfaces/types/WinEventArgs.h"
#include "media/core/IWinEventHandler.h"

namespace Avcore {

class WinEventHandlerTable {
  public:
    struct Entry {
        Foundation::IWinEventHandler* handler;
        Foundation::CBigNumber sequence;
    };

    WinEventHandlerTable() = default;
    WinEventHandlerTable(const WinEventHandlerTable&) = delete;
    WinEventHandlerTable& operator=(const WinEventHandlerTable&) = delete;

    bool Add(int32_t windowKey, Foundation::IWinEventHandler* handler);
    bool Remove(int32_t windowKey, Foundation::IWinEventHandler* handler);
    bool Dispatch(WinEventArgs& event);
    bool PruneDead(int32_t windowKey);

    static bool CallAccept(const Entry& entry, WinEventArgs& event, int* bid, int* rank);
    static int CallHandler(Foundation::IWinEventHandler* taker, WinEventArgs& event, int rank);

    // The handlers of a window, oldest first (for tests and the owner's diagnostics).
    std::vector<Foundation::IWinEventHandler*> HandlersOf(int32_t windowKey) const;

  private:
    static void SortBySequence(std::vector<Entry>& entries);

    std::map<int32_t, std::vector<Entry>> windows_;
    Foundation::CBigNumber counter_;
};

}  // namespace Avcore
