#pragma once
// The later sibling of a page method that runs the synchronous body: a device start the body reaches
// takes the call's answer over (Defer) and answers the call's id once the start is known; a body
// that ends before one (a refusal) answers the id with its own value at once.
#include <functional>
#include <optional>

#include "framework/ComponentContext.h"

namespace Avcore {

class LaterCalls {
  public:
    using Answer = std::function<void(int)>;

    explicit LaterCalls(const ComponentContext* context) : context_(context) {}

    void Run(int id, const std::function<int()>& body);
    // Inside a body: whether a later call runs it.
    bool Active() const { return id_.has_value(); }
    // Inside a later call's body: the answer of its id, with the body's mapping applied; the body's
    // own value is not sent then.
    Answer Defer();
    // Inside a body: how the value of its start becomes the call's. A later call's body returns the
    // value unmapped: the answer, now or later, applies the mapping.
    void MapValue(std::function<int(int)> map);

  private:
    const ComponentContext* context_;
    std::optional<int> id_;
    bool deferred_ = false;
    std::function<int(int)> map_;
};

}  // namespace Avcore
