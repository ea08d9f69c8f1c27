#include "rules/shapes/CRulepenDataMgr.h"

namespace Rulepen {

CRulepenDataMgr::CRulepenDataMgr(const ComponentContext* context) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(hostContext_, *context);
    }
}

bool CRulepenDataMgr::Connect(unsigned key, const Handler& handler) {
    Entry& entry = signals_[key];
    if (!entry.signal) {
        entry.signal = std::make_unique<StateSignal>();
    }
    return entry.signal->ConnectDelegate(handler);
}

bool CRulepenDataMgr::Disconnect(unsigned key, const Handler& handler) {
    auto found = signals_.find(key);
    if (found == signals_.end()) {
        return true;
    }
    const bool disconnected = found->second.signal->DisconnectDelegate(handler);
    DropWhenUnheard(found);
    return disconnected;
}

bool CRulepenDataMgr::Emit(unsigned key, CRulepen* shape, int preState) {
    auto found = signals_.find(key);
    if (found == signals_.end()) {
        return false;
    }
    // A handler may disconnect (itself or the last one) while the signal calls it; the entry, which
    // nothing else erases meanwhile, goes after the emit.
    ++found->second.emits;
    found->second.signal->Emit(shape, preState, 3);
    --found->second.emits;
    DropWhenUnheard(found);
    return true;
}

void CRulepenDataMgr::DropWhenUnheard(Entries::iterator entry) {
    if (entry->second.emits == 0 && entry->second.signal->SlotCount() == 0) {
        signals_.erase(entry);
    }
}

}  // namespace Rulepen
