#pragma once
// The later sibling of a page method that runs the synchronous body: a device start the body reaches
// takes the call's answer over (Defer) and answers the call's id once the start is known; a body
// that ends before one (a refusal) answers the id with its own value at once.
#include <functional>
#include <optional>

#include "framework/ComponentContext.h"
#include "media/core/LivenessFlag.h"

namespace Avcore {

class LaterCalls {
  public:
    using Answer = std::function<void(int)>;

    explicit LaterCalls(const ComponentContext* context) : context_(context) {}
    LaterCalls(const LaterCalls&) = delete;
    LaterCalls& operator=(const LaterCalls&) = delete;
    ~LaterCalls() { Close(); }
    // The page goes: a deferred answer still to come answers nobody.
    void Close() { alive_->store(false); }

    // asBool: the method answers true or false (the value's truth).
    void Run(int id, const std::function<int()>& body, bool asBool = false);
    // Inside a body: whether a later call runs it.
    bool Active() const { return id_.has_value(); }
    // Inside a later call's body: the answer of its id, with the body's mapping applied; the body's
    // own value is not sent then.
    Answer Defer();
    // Inside a body: how the value of its start becomes the call's. A later call's body returns the
    // value unmapped: the answer, now or later, applies the mapping.
    void MapValue(std::function<int(int)> map);

  private:
    static void Send(const ComponentContext* context, int id, int value, bool asBool);

    const ComponentContext* context_;
    LivenessFlag alive_ = MakeLivenessFlag();
    std::optional<int> id_;
    bool asBool_ = false;
    bool deferred_ = false;
    std::function<int(int)> map_;
};

}  // namespace Avcore
