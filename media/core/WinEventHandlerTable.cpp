/*
 * Keeps a list of handlers for each window key and runs an auction among them for each event. A
 * shared counter stamps a handler when it is added and again when its action took an event, and
 * the lists stay sorted by that stamp, oldest first. The pointers are not owned: pruning and
 * dispatching call through them, so a handler has to be removed before it is destroyed.
 */
#include "media/core/WinEventHandlerTable.h"

#include <algorithm>

#include "media/core/WinEventDispatch.h"

namespace Avcore {

void WinEventHandlerTable::SortBySequence(std::vector<Entry>& entries) {
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.sequence.Less(b.sequence); });
}

// Adding a handler twice keeps one entry, which gets a fresh stamp and so moves to the end of the
// list. Inactive handlers are pruned first, while the new one is not asked whether it is active.
bool WinEventHandlerTable::Add(int32_t windowKey, Foundation::IWinEventHandler* handler) {
    PruneDead(windowKey);
    std::vector<Entry>& entries = windows_[windowKey];
    counter_.Increment();
    auto found = std::find_if(entries.begin(), entries.end(),
                              [handler](const Entry& entry) { return entry.handler == handler; });
    if (found != entries.end()) {
        found->sequence = counter_;
    } else {
        entries.push_back(Entry{handler, counter_});
    }
    SortBySequence(entries);
    return true;
}

// Compares pointers only and never calls the handler. An unknown window or handler also answers
// true, and an emptied list stays in the map, where Dispatch treats it like a window without
// handlers.
bool WinEventHandlerTable::Remove(int32_t windowKey, Foundation::IWinEventHandler* handler) {
    auto window = windows_.find(windowKey);
    if (window == windows_.end()) {
        return true;
    }
    std::vector<Entry>& entries = window->second;
    auto found = std::find_if(entries.begin(), entries.end(),
                              [handler](const Entry& entry) { return entry.handler == handler; });
    if (found != entries.end()) {
        entries.erase(found);
    }
    return true;
}

bool WinEventHandlerTable::PruneDead(int32_t windowKey) {
    auto window = windows_.find(windowKey);
    if (window == windows_.end()) {
        return false;
    }
    std::vector<Entry>& entries = window->second;
    for (auto entry = entries.begin(); entry != entries.end();) {
        if (entry->handler == nullptr || !entry->handler->IsActive()) {
            entry = entries.erase(entry);
        } else {
            ++entry;
        }
    }
    return true;
}

bool WinEventHandlerTable::CallAccept(const Entry& entry, WinEventArgs& event, int* bid, int* rank) {
    return entry.handler != nullptr && CallAcceptFor(*entry.handler, event, bid, rank);
}

int WinEventHandlerTable::CallHandler(Foundation::IWinEventHandler* taker, WinEventArgs& event, int rank) {
    return taker == nullptr ? 0 : CallActionFor(*taker, event, rank);
}

// Answers false only when the window has handlers and none accepts the event; a window without
// handlers answers true.
bool WinEventHandlerTable::Dispatch(WinEventArgs& event) {
    auto window = windows_.find(event.windowKey);
    if (window == windows_.end() || window->second.empty()) {
        return true;
    }
    std::vector<Entry>& entries = window->second;
    int bid = 0;
    int rank = 0;
    Foundation::IWinEventHandler* taker = nullptr;
    int bestBid = 0;
    int bestRank = 0;
    Foundation::CBigNumber bestSequence;
    for (const Entry& entry : entries) {
        if (!CallAccept(entry, event, &bid, &rank)) {
            continue;
        }
        // Bid 6 with rank 0 beats bid 5 with rank 9, as rank counts only between equal bids. When
        // both are equal the larger stamp wins, so the result does not depend on the list's order.
        const bool better = taker == nullptr || bid > bestBid || (bid == bestBid && rank > bestRank) ||
                            (bid == bestBid && rank == bestRank && entry.sequence.Greater(bestSequence));
        if (better) {
            taker = entry.handler;
            bestBid = bid;
            bestRank = rank;
            bestSequence = entry.sequence;
        }
    }
    if (taker == nullptr) {
        return false;
    }
    // An action that answers 0 ends the dispatch here: nobody is told and the taker keeps its old
    // stamp.
    if (CallHandler(taker, event, bestRank) == 0) {
        return true;
    }
    // Handlers told here may not change the list: copy the pointers first.
    std::vector<Foundation::IWinEventHandler*> told;
    told.reserve(entries.size());
    for (const Entry& entry : entries) {
        told.push_back(entry.handler);
    }
    for (Foundation::IWinEventHandler* handler : told) {
        handler->OnEventTaken(taker, &event, bestBid, bestRank);
    }
    // The fresh stamp makes the taker the newest handler, so it wins the next event on which bid
    // and rank are tied. The list must then be sorted again to stay oldest first.
    counter_.Increment();
    for (Entry& entry : entries) {
        if (entry.handler == taker) {
            entry.sequence = counter_;
        }
    }
    SortBySequence(entries);
    return true;
}

std::vector<Foundation::IWinEventHandler*> WinEventHandlerTable::HandlersOf(int32_t windowKey) const {
    std::vector<Foundation::IWinEventHandler*> handlers;
    auto window = windows_.find(windowKey);
    if (window == windows_.end()) {
        return handlers;
    }
    for (const Entry& entry : window->second) {
        handlers.push_back(entry.handler);
    }
    return handlers;
}

}  // namespace Avcore
