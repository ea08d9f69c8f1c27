#include "fisheye/CFisheyeDestructor.h"

#include "fisheye/CFisheyeMode.h"
#include "framework/CDeleteTask.h"

namespace Fisheye {

CFisheyeDestructor::CFisheyeDestructor(const ComponentContext& context, CFisheyeMode* mode)
    : runTask_(context.RunAndReleaseTask), mode_(mode) {}

CFisheyeDestructor::~CFisheyeDestructor() {
    if (mode_ != nullptr) {
        mode_->OnDrawOwnerGone();
    }
}

void CFisheyeDestructor::Notify() {
    CFisheyeMode* mode = mode_;
    mode_ = nullptr;
    if (mode == nullptr) {
        return;
    }
    if (runTask_.empty()) {
        delete mode;
        return;
    }
    // A host that has no loop left releases the task unrun; the mode goes all the same.
    runTask_(Foundation::MakeDeleteTask(mode));
}

}  // namespace Fisheye
