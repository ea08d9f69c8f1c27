#pragma once
// Lets a composite shape hear when one of its parts ends a mouse operation: one signal per shape
// ID, made on the first connection and dropped when its last handler goes (after the emit that
// runs then, if any), so that IDs once heard keep nothing. The map is used on the component thread
// only; each signal connects, disconnects and emits under its own mutex.
#include <map>
#include <memory>

#include "framework/CSignal.h"
#include "framework/ComponentContext.h"
#include "framework/TypeName.h"

namespace Rulepen {

class CRulepen;

class CRulepenDataMgr {
  public:
    // (shape, previous state, current state)
    using StateSignal = Foundation::CSignal3<CRulepen*, int, int>;
    using Handler = StateSignal::Delegate;

    explicit CRulepenDataMgr(const ComponentContext* context);
    CRulepenDataMgr(const CRulepenDataMgr&) = delete;
    CRulepenDataMgr& operator=(const CRulepenDataMgr&) = delete;

    // Creates the key's signal when needed; true.
    bool Connect(unsigned key, const Handler& handler);
    // True when the key has no signal, else the signal's answer; the last handler takes the signal
    // with it.
    bool Disconnect(unsigned key, const Handler& handler);
    // False when the key has no signal; else every handler gets (shape, preState, 3).
    bool Emit(unsigned key, CRulepen* shape, int preState);

    // For tests: whether a key has a signal.
    bool HasSignal(unsigned key) const { return signals_.count(key) != 0; }

  private:
    struct Entry {
        std::unique_ptr<StateSignal> signal;
        int emits = 0;  // emits running now: their signal stays until they end
    };
    using Entries = std::map<unsigned, Entry>;

    // Drops the key's entry once no handler is connected and no emit runs.
    void DropWhenUnheard(Entries::iterator entry);

    Entries signals_;
    ComponentContext hostContext_{};
};

}  // namespace Rulepen

FOUNDATION_TYPE_NAME(class, Rulepen::CRulepenDataMgr);
