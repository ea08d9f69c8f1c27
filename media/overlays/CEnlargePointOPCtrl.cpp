#include "media/overlays/CEnlargePointOPCtrl.h"

#include "framework/CComMethod.h"
#include "framework/ComponentHelpers.h"
#include "framework/MethodRegistry.h"
#include "media/overlays/CEnlargeModeFactory.h"
#include "platform/ComponentThread.h"

namespace Avcore {

namespace {

constexpr int kGrid = 8191;

}  // namespace

void CEnlargePointOPCtrl::Record::ForgetMode(CEnlargeMode* ending) {
    if (mode == ending) {
        mode = nullptr;
    }
}

CEnlargePointOPCtrl::CEnlargePointOPCtrl(const ComponentContext* context) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    using C = CEnlargePointOPCtrl;
    using Foundation::MakeComMethod;
    auto add = [this](const char* name, Foundation::IComInterface* method) {
        bindings_.RegisterMethod(name, 0, method);
    };
    // Page method "SetEnlargeMode": the enlarging mode of window nodeIndex by name (made on first use); false for an unknown name or window, or a window that plays nothing.
    add("SetEnlargeMode", MakeComMethod(this, &C::SetEnlargeMode, "nodeIndex", "mode"));
    // Page method "SetPictureSource" (nodeIndex, source, id): the picture the enlarging mode of window nodeIndex works on (fetched from source); answered later, once a device's picture came back: true when it could be fetched (false when the mode went or another source was asked for meanwhile).
    bindings_.RegisterMethod("SetPictureSource", Foundation::kIdInParamsLevel,
                             MakeComMethod(this, &C::SetPictureSourceLater, "nodeIndex", "source", "id"));
    // Page method "SetPictureSource" (nodeIndex, source): the same for a caller that waits (the page host, the older interface).
    add("SetPictureSource", MakeComMethod(this, &C::SetPictureSource, "nodeIndex", "source"));
    // Page method "SetEnlargeMouseOpt": what the mouse may do in window nodeIndex's enlarging: select a point, scroll to zoom, drag to move; false without a mode.
    add("SetEnlargeMouseOpt",
        MakeComMethod(this, &C::SetEnlargeMouseOpt, "nodeIndex", "select", "scroll", "drag"));
    // Page method "SetOperationRegion": the part of the picture (on the 8192 grid) where points may be picked; a click outside sends "OptInvalidRegion"; false for an empty or out-of-grid box.
    add("SetOperationRegion",
        MakeComMethod(this, &C::SetOperationRegion, "nodeIndex", "left", "top", "right", "bottom"));
    // Page method "BeginEnlargeShape": starts drawing shape (with param: its "bold" held to 1..64 pixels, its "radius" to the window's larger side) in window nodeIndex's enlarging mode; true when the mode took it.
    add("BeginEnlargeShape", MakeComMethod(this, &C::BeginEnlargeShape, "nodeIndex", "shape", "param"));
    // Page method "EndEnlargeShape": ends the shape drawing in window nodeIndex; true when one was drawn.
    add("EndEnlargeShape", MakeComMethod(this, &C::EndEnlargeShape, "nodeIndex"));
    bindings_.Connect("ImplComLoaded", fastdelegate::FastDelegate0<>(this, &C::OnImplComLoaded));
}

CEnlargePointOPCtrl::~CEnlargePointOPCtrl() {
    alive_->store(false);
    bindings_.Release();
    for (auto& [node, record] : records_) {
        if (CEnlargeMode* mode = record->mode) {
            record->mode = nullptr;
            mode->SetClosedHandler(CEnlargeMode::ClosedHandler());
            mode->DetachMode();
        }
    }
}

void CEnlargePointOPCtrl::OnImplComLoaded() {
    display_ = Foundation::QueryInterfaceSetOf<Partsdeck::IMultiNodeDisplayMgrSet>(&context_, "");
    devices_ = Foundation::QueryInterfaceSetOf<Partsdeck::IDeviceManagerSet>(&context_, "");
    players_ = Foundation::QueryInterfaceSetOf<Partsdeck::IPlayerMgrSet>(&context_, "");
}

int CEnlargePointOPCtrl::WindowOf(int nodeIndex) const {
    return display_ && !display_->GetWindowId.empty() ? display_->GetWindowId(nodeIndex, 0) : -1;
}

const CEnlargePointOPCtrl::Record* CEnlargePointOPCtrl::RecordOf(int window) const {
    auto found = records_.find(window);
    return found == records_.end() ? nullptr : found->second.get();
}

int CEnlargePointOPCtrl::ActivePlayerOf(int window) const {
    return players_ && !players_->GetActivePlayer.empty() ? players_->GetActivePlayer(window) : 0;
}

CEnlargePointOPCtrl::Record* CEnlargePointOPCtrl::FindRecord(int nodeIndex) {
    const int node = WindowOf(nodeIndex);
    if (node < 0) {
        return nullptr;
    }
    auto found = records_.find(node);
    if (found != records_.end()) {
        return found->second.get();
    }
    const int player = ActivePlayerOf(node);
    if (player == 0) {
        return nullptr;
    }
    auto record = std::make_unique<Record>();
    record->owner = this;
    record->nodeIndex = node;
    record->loginHandle =
        devices_ && !devices_->GetLastLoginResult.empty() ? devices_->GetLastLoginResult() : 0;
    record->channel = players_->GetPlayChannel.empty() ? 0 : players_->GetPlayChannel(player);
    Record* made = record.get();
    records_[node] = std::move(record);
    return made;
}

bool CEnlargePointOPCtrl::SetModeOfRecord(Record& record, const char* name) {
    const std::string wanted = name == nullptr ? "" : name;
    if (record.mode != nullptr && wanted != record.mode->GetModeName()) {
        CEnlargeMode* old = record.mode;
        record.mode = nullptr;
        old->DetachMode();
    }
    if (record.mode == nullptr) {
        record.mode = CEnlargeModeFactory().Create(wanted, &context_, record.nodeIndex, record.loginHandle,
                                                   record.channel);
        if (record.mode == nullptr) {
            return false;
        }
    }
    record.mode->SetClosedHandler(CEnlargeMode::ClosedHandler(&record, &Record::ForgetMode));
    record.mode->SetOperationRegion(record.region.left, record.region.top, record.region.right,
                                    record.region.bottom);
    record.mode->SetEnlargeMouseOpt(record.select, record.scroll, record.drag);
    // The mode's answer does not wait for its picture, except where the caller waits by design.
    if (platform::ComponentThreadWaitAllowed::Current() != nullptr) {
        record.mode->SetPictureSource(record.sourceName.c_str());
    } else {
        record.mode->SetPictureSourceLater(record.sourceName.c_str(), alive_, [](bool) {});
    }
    return true;
}

bool CEnlargePointOPCtrl::SetEnlargeMode(int nodeIndex, const char* mode) {
    Record* record = FindRecord(nodeIndex);
    // A mode made while its window has no player never draws: the window that kept its record
    // after its video closed is refused too, until a video plays there again.
    return record != nullptr && ActivePlayerOf(record->nodeIndex) != 0 && SetModeOfRecord(*record, mode);
}

bool CEnlargePointOPCtrl::SetPictureSource(int nodeIndex, const char* source) {
    Record* record = FindRecord(nodeIndex);
    if (record == nullptr || source == nullptr || *source == '\0') {
        return false;
    }
    record->sourceName = source;
    // The page learns whether the picture could be fetched.
    return record->mode != nullptr && record->mode->SetPictureSource(source);
}

void CEnlargePointOPCtrl::SetPictureSourceLater(int nodeIndex, const char* source, int id) {
    Record* record = FindRecord(nodeIndex);
    if (record == nullptr || source == nullptr || *source == '\0') {
        Foundation::SendLaterAnswer(&context_, id, false);
        return;
    }
    record->sourceName = source;
    if (record->mode == nullptr) {
        Foundation::SendLaterAnswer(&context_, id, false);
        return;
    }
    record->mode->SetPictureSourceLater(
        source, alive_, [this, id](bool fetched) { Foundation::SendLaterAnswer(&context_, id, fetched); });
}

bool CEnlargePointOPCtrl::SetEnlargeMouseOpt(int nodeIndex, bool select, bool scroll, bool drag) {
    Record* record = FindRecord(nodeIndex);
    if (record == nullptr) {
        return false;
    }
    record->select = select;
    record->scroll = scroll;
    record->drag = drag;
    if (record->mode == nullptr) {
        return false;
    }
    record->mode->SetEnlargeMouseOpt(select, scroll, drag);
    return true;
}

bool CEnlargePointOPCtrl::SetOperationRegion(int nodeIndex, int left, int top, int right, int bottom) {
    Record* record = FindRecord(nodeIndex);
    if (record == nullptr) {
        return false;
    }
    if (!(0 <= left && left < right && right <= kGrid && 0 <= top && top < bottom && bottom <= kGrid)) {
        return false;
    }
    record->region = wpRect{static_cast<float>(left), static_cast<float>(top), static_cast<float>(right),
                            static_cast<float>(bottom)};
    if (record->mode != nullptr) {
        record->mode->SetOperationRegion(record->region.left, record->region.top, record->region.right,
                                         record->region.bottom);
    }
    return true;
}

bool CEnlargePointOPCtrl::BeginEnlargeShape(int nodeIndex, const char* shape, const char* param) {
    Record* record = FindRecord(nodeIndex);
    return record != nullptr && record->mode != nullptr && record->mode->BeginEnlargeShape(shape, param);
}

bool CEnlargePointOPCtrl::EndEnlargeShape(int nodeIndex) {
    const int node = WindowOf(nodeIndex);
    if (node < 0) {
        return false;
    }
    auto found = records_.find(node);
    return found != records_.end() && found->second->mode != nullptr &&
           found->second->mode->EndEnlargeShape();
}

}  // namespace Avcore
