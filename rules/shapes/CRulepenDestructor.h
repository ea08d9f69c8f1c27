#pragma once
// Ties a shape's life to its draw connection. The draw signal tells the destructor when it drops
// the connection, which may happen on the player's draw thread after the last running draw; the
// shape is then deleted on the component thread, where its host signals are disconnected. A signal
// that lets the destructor go without telling it (no draw signal to connect to, or the signal's own
// end) leaves the shape to `Detach`, which deletes it itself. Exactly one path deletes the shape.
#include <atomic>
#include <memory>

#include "framework/ComponentContext.h"
#include "framework/ISignal.h"

namespace Rulepen {

class CRulepen;

struct ShapeOwnership {
    enum State : int { kHeld = 0, kDropped = 1, kReleased = 2 };

    ShapeOwnership(CRulepen* owned, const ComponentContext* context);

    // Held -> released: the draw signal dropped the connection. True when this call won.
    bool ReleaseFromSignal();
    // Held -> dropped: the destructor went without being told.
    void MarkDropped();
    // Dropped -> released, for Detach. True when this call won.
    bool ReleaseDropped();
    // Deletes the shape on the component thread (at once when the context cannot hand tasks over).
    void DeleteShape();

    std::atomic<int> state{kHeld};
    CRulepen* shape;
    ComponentContext hostContext{};
};

class CRulepenDestructor final : public Foundation::ISignal::IDestructor {
  public:
    explicit CRulepenDestructor(std::shared_ptr<ShapeOwnership> ownership);
    CRulepenDestructor(const CRulepenDestructor&) = delete;
    CRulepenDestructor& operator=(const CRulepenDestructor&) = delete;
    ~CRulepenDestructor() override;

    // The connection was dropped: the shape goes, once.
    void Notify() override;

  private:
    std::shared_ptr<ShapeOwnership> ownership_;
};

}  // namespace Rulepen
