/*
 * Runs a synchronous body for a later call and sends its answer by id, either when the body
 * returns or through the function Defer hands out. Run keeps the call's state in members that
 * Defer and MapValue touch only while the body runs.
 */
#include "media/core/LaterCalls.h"

#include <utility>

#include "framework/ComponentHelpers.h"

namespace Avcore {

void LaterCalls::Send(const ComponentContext* context, int id, int value, bool asBool) {
    if (asBool) {
        Foundation::SendLaterAnswer(context, id, value != 0);
        return;
    }
    Foundation::SendLaterAnswer(context, id, value);
}

void LaterCalls::Run(int id, const std::function<int()>& body, bool asBool) {
    id_ = id;
    asBool_ = asBool;
    deferred_ = false;
    map_ = nullptr;
    const int result = body();
    const bool deferred = deferred_;
    std::function<int(int)> map = std::move(map_);
    id_.reset();
    map_ = nullptr;
    if (!deferred) {
        Send(context_, id, map ? map(result) : result, asBool);
    }
}

LaterCalls::Answer LaterCalls::Defer() {
    if (!id_) {
        return nullptr;
    }
    deferred_ = true;
    // The mapping is copied here, so MapValue has to come before Defer to affect this answer.
    return [this, id = *id_, map = map_, asBool = asBool_](int result) {
        Send(context_, id, map ? map(result) : result, asBool);
    };
}

void LaterCalls::MapValue(std::function<int(int)> map) {
    if (id_) {
        map_ = std::move(map);
    }
}

}  // namespace Avcore
