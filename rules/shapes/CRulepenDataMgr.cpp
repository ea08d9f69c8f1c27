#include "rules/shapes/CRulepenDataMgr.h"

namespace Rulepen {

CRulepenDataMgr::CRulepenDataMgr(const ComponentContext* context) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(hostContext_, *context);
    }
}

bool CRulepenDataMgr::Connect(unsigned key, const Handler& handler) {
    std::unique_ptr<StateSignal>& signal = signals_[key];
    if (!signal) {
        signal = std::make_unique<StateSignal>();
    }
    return signal->ConnectDelegate(handler);
}

bool CRulepenDataMgr::Disconnect(unsigned key, const Handler& handler) {
    auto found = signals_.find(key);
    if (found == signals_.end()) {
        return true;
    }
    return found->second->DisconnectDelegate(handler);
}

bool CRulepenDataMgr::Emit(unsigned key, CRulepen* shape, int preState) {
    auto found = signals_.find(key);
    if (found == signals_.end()) {
        return false;
    }
    found->second->Emit(shape, preState, 3);
    return true;
}

}  // namespace Rulepen
