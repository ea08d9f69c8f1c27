#pragma once
// The shared flag by which work handed to the component thread finds out whether its owner still
// lives: the owner lowers it when it goes, and a task still on its way finds it down and does nothing.
#include <atomic>
#include <memory>

namespace Avcore {

using LivenessFlag = std::shared_ptr<std::atomic<bool>>;

inline LivenessFlag MakeLivenessFlag() {
    return std::make_shared<std::atomic<bool>>(true);
}

}  // namespace Avcore
