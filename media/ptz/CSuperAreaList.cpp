/*
 * Manages a window's regions as a growing vector of which the first count_ are in use, so smaller
 * counts reuse objects already made. CreateRegions enables the regions and registers this list for
 * window events, and DisableAll undoes both but keeps the objects. Page settings fan out to the
 * regions in use, while current_ is set by the regions through SetCurrent as well as by deletion
 * and reset here. deletable_ gates DeleteRegion, ResetAll and the right button.
 */
#include "media/ptz/CSuperAreaList.h"

#include <algorithm>
#include <cstring>

#include "framework/ComponentHelpers.h"
#include "media/core/WinEventKey.h"

namespace Avcore {

namespace {

using StatusHandler = fastdelegate::FastDelegate3<char*, int, bool>;

}  // namespace

CSuperAreaList::CSuperAreaList(const ComponentContext* context, int nodeIndex, int playerId)
    : nodeIndex_(nodeIndex), playerId_(playerId) {
    // The copy comes first because the query and the signal connection below both work through
    // context_.
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    display_ = Foundation::QueryInterfaceSetOf<Partsdeck::IMultiNodeDisplayMgrSet>(&context_, "");
    Foundation::ConnectHostSignal(&context_, "FuncStatusChangedSignal",
                                  StatusHandler(this, &CSuperAreaList::OnFuncStatusChanged));
}

// Disconnecting takes a delegate equal to the connected one, and FastDelegate compares object and
// method, so a freshly built one serves. DisableAll must run before the clear, as it walks
// regions_ and withdraws the registration that holds this pointer.
CSuperAreaList::~CSuperAreaList() {
    Foundation::DisconnectHostSignal(&context_, "FuncStatusChangedSignal",
                                     StatusHandler(this, &CSuperAreaList::OnFuncStatusChanged));
    DisableAll();
    regions_.clear();
}

CSuperArea* CSuperAreaList::Region(int index) {
    if (index < 0 || index >= static_cast<int>(regions_.size())) {
        return nullptr;
    }
    return regions_[static_cast<size_t>(index)].get();
}

bool CSuperAreaList::CreateRegions(int count) {
    if (count < 0 || count > kMaxRegions) {
        return false;
    }
    // Runs before count_ changes, so it covers the old range: going from 5 regions to 3 disables 0
    // to 4, then the loop below enables 2, 1 and 0.
    if (deletable_) {
        DisableAll();
    }
    // Only the shortfall is made: with 2 regions present and a count of 5, indexes 2, 3 and 4 are
    // added.
    for (int index = static_cast<int>(regions_.size()); index < count; ++index) {
        regions_.push_back(std::make_unique<CSuperArea>(
            &context_, nodeIndex_, playerId_, index, CSuperArea::Owner(this, &CSuperAreaList::SetCurrent)));
    }
    count_ = count;
    // Set after DisableAll, which clears it; a caller wanting fixed regions calls SetProperty or
    // SetEditable afterwards.
    deletable_ = true;
    for (int index = count - 1; index >= 0; --index) {
        regions_[static_cast<size_t>(index)]->Enable();
    }
    if (display_ && !display_->RegisterWinEventHandler.empty()) {
        display_->RegisterWinEventHandler(WinEventKeyOf(display_.get(), nodeIndex_), this);
        joined_ = true;
    }
    return true;
}

void CSuperAreaList::SetProperty(bool filled, bool resizable, bool deletable) {
    filled_ = filled;
    resizable_ = resizable;
    deletable_ = deletable;
    for (int index = 0; index < InUseCount(); ++index) {
        regions_[static_cast<size_t>(index)]->SetStyle(filled, resizable);
    }
}

void CSuperAreaList::SetEditable(bool editable) {
    deletable_ = editable;
    resizable_ = editable;
    for (int index = 0; index < InUseCount(); ++index) {
        regions_[static_cast<size_t>(index)]->SetStyle(filled_, editable);
    }
}

// Maps the page's level to the regions' accept priority: 0 gives 4, 3 gives 3 and 4 gives 5. Other
// levels change nothing and still return true. The list's own acceptPriority_ is separate and
// follows the zoom signal.
bool CSuperAreaList::SetPriority(int level) {
    int priority = 0;
    switch (level) {
        case 0:
            priority = 4;
            break;
        case 3:
            priority = 3;
            break;
        case 4:
            priority = 5;
            break;
        default:
            return true;
    }
    for (int index = 0; index < InUseCount(); ++index) {
        regions_[static_cast<size_t>(index)]->SetAcceptPriority(priority);
    }
    return true;
}

bool CSuperAreaList::SelectRegion(int index) {
    if (index < 0 || index >= static_cast<int>(regions_.size())) {
        return false;
    }
    for (int i = 0; i < InUseCount(); ++i) {
        regions_[static_cast<size_t>(i)]->SetSelected(i == index);
    }
    return true;
}

bool CSuperAreaList::SetRegionData(int index, int left, int top, int right, int bottom) {
    if (!InUse(index)) {
        return true;
    }
    regions_[static_cast<size_t>(index)]->SetRegion(left, top, right, bottom, CSuperArea::kSelected);
    for (int i = 0; i < InUseCount(); ++i) {
        if (i != index) {
            regions_[static_cast<size_t>(i)]->SetSelected(false);
        }
    }
    return true;
}

// Empties the region but keeps its object and index, then picks a new current one. The result
// tells whether a region is current afterwards, so it is false once all the regions searched are
// empty.
bool CSuperAreaList::DeleteRegion(int index) {
    if (!deletable_ || !InUse(index)) {
        return false;
    }
    regions_[static_cast<size_t>(index)]->Reset();
    const int from = current_;
    int next = -1;
    // Searches downwards from just below the current index, then from the top down to just above
    // it. With 4 in use and current 2 the order is 1, 0, 3. The min keeps the start in range when
    // current_ lies beyond a reduced count.
    for (int i = std::min(from, InUseCount()) - 1; i >= 0 && next < 0; --i) {
        if (regions_[static_cast<size_t>(i)]->State() != CSuperArea::kEmpty) {
            next = i;
        }
    }
    for (int i = InUseCount() - 1; i > from && next < 0; --i) {
        if (regions_[static_cast<size_t>(i)]->State() != CSuperArea::kEmpty) {
            next = i;
        }
    }
    current_ = next;
    if (current_ >= 0) {
        regions_[static_cast<size_t>(current_)]->SetSelected(true);
    }
    return current_ >= 0;
}

bool CSuperAreaList::ResetAll() {
    if (!deletable_) {
        return false;
    }
    for (int index = 0; index < InUseCount(); ++index) {
        regions_[static_cast<size_t>(index)]->Reset();
    }
    current_ = 0;
    return true;
}

// Can be called repeatedly: joined_ makes sure the handler is withdrawn only after a registration.
// count_ is left alone, so the regions still count as in use.
bool CSuperAreaList::DisableAll() {
    for (int index = 0; index < InUseCount(); ++index) {
        regions_[static_cast<size_t>(index)]->Disable();
    }
    deletable_ = false;
    if (joined_ && display_ && !display_->UnregisterWinEventHandler.empty()) {
        display_->UnregisterWinEventHandler(WinEventKeyOf(display_.get(), nodeIndex_), this);
    }
    joined_ = false;
    return true;
}

// The null test must precede strlen. The limit is in bytes without the terminator, so 1024 pass
// and 1025 are refused.
bool CSuperAreaList::SetTip(int index, const char* text) {
    if (text == nullptr || std::strlen(text) > static_cast<size_t>(kMaxTipLength) || !InUse(index)) {
        return false;
    }
    regions_[static_cast<size_t>(index)]->SetLabel(text);
    return true;
}

// The priority is written even when the click is declined.
bool CSuperAreaList::AcceptRButtonDown(int, WinEventArgs*, int* primary, int*) {
    *primary = acceptPriority_;
    return count_ > 0 && deletable_;
}

int CSuperAreaList::OnRButtonDown(WinEventArgs*, int) {
    if (deletable_ && InUse(current_)) {
        DeleteRegion(current_);
    }
    // DeleteRegion may have moved current_, possibly to -1, so it is checked again.
    if (InUse(current_)) {
        regions_[static_cast<size_t>(current_)]->SetSelected(true);
    }
    return 1;
}

void CSuperAreaList::OnFuncStatusChanged(char* name, int nodeIndex, bool on) {
    if (name == nullptr || std::strcmp(name, "localEnlarge") != 0 || nodeIndex != nodeIndex_) {
        return;
    }
    if (on) {
        acceptPriority_ = 2;
        return;
    }
    // Goes through every region made, not just those in use, and passes the full 0 to 8191 range
    // as the zoom rectangle.
    for (const auto& region : regions_) {
        region->OnZoomChanged(nodeIndex, wpRect{0, 0, 8191, 8191});
    }
    acceptPriority_ = 5;
}

}  // namespace Avcore
