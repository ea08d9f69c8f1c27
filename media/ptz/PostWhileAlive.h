#pragma once
// Work that a client's thread hands to the component thread runs there only while its owner lives:
// the owner clears its shared flag when it goes.
#include <memory>

#include "framework/CClosureTask.h"
#include "framework/ComponentContext.h"

namespace Avcore {

// Posts work to the component thread; false, with nothing posted, when the context hands no tasks over.
template <class Work>
bool PostWhileAlive(const ComponentContext& context, const std::shared_ptr<bool>& alive, Work work) {
    if (context.RunAndReleaseTask.empty()) {
        return false;
    }
    context.RunAndReleaseTask(Foundation::MakeClosureTask([alive, work] {
        if (*alive) {
            work();
        }
    }));
    return true;
}

}  // namespace Avcore
