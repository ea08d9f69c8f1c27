#include "rules/shapes/CRulepenDestructor.h"

#include "framework/CDeleteTask.h"
#include "rules/shapes/CRulepen.h"

namespace Rulepen {

ShapeOwnership::ShapeOwnership(CRulepen* owned, const ComponentContext* context) : shape(owned) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(hostContext, *context);
    }
}

bool ShapeOwnership::ReleaseFromSignal() {
    int expected = kHeld;
    return state.compare_exchange_strong(expected, kReleased);
}

void ShapeOwnership::MarkDropped() {
    int expected = kHeld;
    state.compare_exchange_strong(expected, kDropped);
}

bool ShapeOwnership::ReleaseDropped() {
    int expected = kDropped;
    return state.compare_exchange_strong(expected, kReleased);
}

void ShapeOwnership::DeleteShape() {
    CRulepen* owned = shape;
    shape = nullptr;
    if (owned == nullptr) {
        return;
    }
    if (hostContext.RunAndReleaseTask.empty()) {
        delete owned;
        return;
    }
    // On the component thread this runs at once; from a draw thread it is posted there. A host with
    // no loop left (a page torn down as the program ends) releases it unrun: the shape goes then.
    hostContext.RunAndReleaseTask(Foundation::MakeDeleteTask(owned));
}

CRulepenDestructor::CRulepenDestructor(std::shared_ptr<ShapeOwnership> ownership)
    : ownership_(std::move(ownership)) {}

CRulepenDestructor::~CRulepenDestructor() {
    if (ownership_) {
        ownership_->MarkDropped();
    }
}

void CRulepenDestructor::Notify() {
    if (ownership_ && ownership_->ReleaseFromSignal()) {
        ownership_->DeleteShape();
    }
}

}  // namespace Rulepen
