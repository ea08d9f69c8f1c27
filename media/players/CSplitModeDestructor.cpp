#include "media/players/CSplitModeDestructor.h"

#include "framework/CClosureTask.h"

namespace Avcore {

CSplitModeDestructor::CSplitModeDestructor(const ComponentContext& context, Owned* mode)
    : runTask_(context.RunAndReleaseTask), mode_(mode) {}

CSplitModeDestructor::~CSplitModeDestructor() {
    if (mode_ != nullptr) {
        mode_->OnOwnerGone();
    }
}

// The draw thread may be the one that lets go; the mode's teardown touches component-thread state,
// so the deletion runs there (at once when this is the component thread).
void CSplitModeDestructor::Notify() {
    Owned* mode = mode_;
    mode_ = nullptr;
    if (mode == nullptr) {
        return;
    }
    if (runTask_.empty()) {
        delete mode;
        return;
    }
    runTask_(Foundation::MakeClosureTask([mode] { delete mode; }));
}

}  // namespace Avcore
