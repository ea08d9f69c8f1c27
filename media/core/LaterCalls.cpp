#include "media/core/LaterCalls.h"

#include <utility>

#include "framework/ComponentHelpers.h"

namespace Avcore {

void LaterCalls::Run(int id, const std::function<int()>& body) {
    id_ = id;
    deferred_ = false;
    map_ = nullptr;
    const int result = body();
    const bool deferred = deferred_;
    std::function<int(int)> map = std::move(map_);
    id_.reset();
    map_ = nullptr;
    if (!deferred) {
        Foundation::SendLaterAnswer(context_, id, map ? map(result) : result);
    }
}

LaterCalls::Answer LaterCalls::Defer() {
    if (!id_) {
        return nullptr;
    }
    deferred_ = true;
    return [context = context_, id = *id_, map = map_](int result) {
        Foundation::SendLaterAnswer(context, id, map ? map(result) : result);
    };
}

void LaterCalls::MapValue(std::function<int(int)> map) {
    if (id_) {
        map_ = std::move(map);
    }
}

}  // namespace Avcore
