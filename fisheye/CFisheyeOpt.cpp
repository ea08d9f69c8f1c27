/*
 * Drives dewarping for one window through the play library. ControlFe starts and stops it; SetMode
 * makes a mode current, restores its filed layout and calls SetFeShowMode, which hands over the
 * parameters and reads back the output size. SetFisheyeParams instead binds a mode and passes it
 * the page's table without a play-library call. A switch to another mode follows one order: save
 * the layout while mode_ still points to the old mode, clear mode_, take the second view back,
 * then detach. CatchPictures restarts dewarping for snapshots, waits for the pictures and returns
 * to normal display.
 */
#include "fisheye/CFisheyeOpt.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "fisheye/CFisheye.h"
#include "fisheye/CFisheyeMode.h"
#include "fisheye/FisheyeLog.h"
#include "fisheye/SavedLayout.h"
#include "framework/ComponentHelpers.h"
#include "media/players/PanekitLibrary.h"
#include "platform/Clocks.h"
#include "platform/Windows.h"

namespace Fisheye {

namespace {

constexpr const char* kControlFe = "Fisheye::CFisheyeOpt::ControlFe";
constexpr const char* kShowMode = "Fisheye::CFisheyeOpt::SetFeShowMode";
constexpr int64_t kSizeWaitMicros = 3000000;
constexpr int kSizePollMs = 10;
constexpr uint32_t kPictureWaitMs = 3000;

using CatchHandler = fastdelegate::FastDelegate4<int, const char*, int, int, void>;

void ScreenSize(int& width, int& height) {
    platform::Rect rect;
    if (platform::Windows::windowRect(platform::Windows::desktop(), rect)) {
        width = rect.width();
        height = rect.height();
    } else {
        width = 0;
        height = 0;
    }
}

}  // namespace

CFisheyeOpt::CFisheyeOpt(CFisheye* owner, int nodeIndex)
    : owner_(owner), context_(owner->Context()), reel_(owner->Context()), nodeIndex_(nodeIndex) {
    players_ = Foundation::QueryInterfaceSetOf<Partsdeck::IPlayerMgrSet>(&context_, "");
    display_ = Foundation::QueryInterfaceSetOf<Partsdeck::IMultiNodeDisplayMgrSet>(&context_, "");
    regions_ = std::make_unique<OutputRegion[]>(kOutputRegionCount);
    std::memset(regions_.get(), 0, kOutputRegionBytes);
    displaySize_ = std::make_unique<DisplaySize>();
    std::memset(displaySize_.get(), 0, sizeof(DisplaySize));
    // params_ holds a pointer to this one DisplaySize, whose regions point to the array above;
    // copies of params_ therefore see later changes by UseScreenSize without being refilled.
    displaySize_->regions = regions_.get();
    UseScreenSize();
    params_.displaySize = displaySize_.get();
}

CFisheyeOpt::~CFisheyeOpt() {
    RedirectSnapshots(false);
    // The second region's drawing calls back with this window: it ends (and waits for a drawing in
    // progress) before the window goes.
    if (port_ > 0) {
        reel_.RigisterDrawFunEx(port_, 16, nullptr, this);
    }
    if (mode_ != nullptr) {
        CFisheyeMode* mode = mode_;
        // mode_ is cleared before Detach so that DrawSecondRegion and the getters no longer find a
        // mode that is going away.
        mode_ = nullptr;
        TakeSecondViewFrom(mode);
        mode->Detach();
    }
    if (secondView_ != nullptr) {
        Avcore::PanekitLibrary::DestroyView(context_, secondView_);
        secondView_ = nullptr;
    }
    owner_->SavedLayouts().Clear();
}

// The floating layouts' second view: a child of the node's view, where the play library shows the
// second region.
void CFisheyeOpt::MakeSecondView() {
    // Made once and kept for later floating modes. A missing display interface, node view or
    // layout item leaves secondView_ null, which SetMode and SetFeShowMode accept.
    if (secondView_ != nullptr || !display_ || display_->GetWindowView.empty()) {
        return;
    }
    Panekit::IView* node = display_->GetWindowView(nodeIndex_);
    if (node == nullptr || node->GetLayoutItem() == nullptr) {
        return;
    }
    secondView_ = Avcore::PanekitLibrary::CreateView(context_, "ofplayview");
    if (secondView_ == nullptr) {
        return;
    }
    Panekit::ILayoutItem* inner = secondView_->GetLayoutItem();
    inner->Attach(node->GetLayoutItem(), 4, -1);
    node->GetLayoutItem()->AddChild(inner);
}

// A floating mode lets the second view go before it is detached: the mode is destroyed when its
// draw connection's owner says, and must then not reach a view that may have gone. The view is
// hidden and keeps no handler.
void CFisheyeOpt::TakeSecondViewFrom(CFisheyeMode* mode) {
    if (secondView_ == nullptr || mode == nullptr || !mode->HasSecondView()) {
        return;
    }
    mode->SetSecondView(nullptr);
    secondView_->SetEventHandler(Panekit::EventHandler());
    secondView_->Place(0, 0, 0, 0);
}

void CFisheyeOpt::LogFailure(const char* text, int line, const char* function) const {
    char message[160];
    // The library's last error is read here, so this has to run right after the failing call,
    // before another play-library call can replace it.
    std::snprintf(message, sizeof(message), "%s Failed : %d\n", text, reel_.GetLastErrorEx());
    WriteFailure(message, line, function);
}

void CFisheyeOpt::UseScreenSize() {
    ScreenSize(displaySize_->width, displaySize_->height);
}

bool CFisheyeOpt::ControlFe(bool enable) {
    // port_ starts at -1, and a port of 0 also counts as none.
    if (port_ <= 0) {
        return false;
    }
    if (enable) {
        return reel_.StartFisheyeEx(port_, StartKind(), 0) != 0;
    }
    // The draw callback is taken away first, since it reaches mode_, which is cleared and detached
    // next. A failure here is logged and the stop goes on; the result is that of StopFisheye
    // alone.
    if (reel_.RigisterDrawFunEx(port_, 16, nullptr, this) == 0) {
        LogFailure("REEL_RigisterDrawFunEx", __LINE__, kControlFe);
    }
    if (mode_ != nullptr) {
        CFisheyeMode* mode = mode_;
        mode_ = nullptr;
        TakeSecondViewFrom(mode);
        mode->Detach();
    }
    RedirectSnapshots(false);
    installMode_ = 1;
    const bool stopped = reel_.StopFisheye(port_) != 0;
    RestoreSourceRatio();
    return stopped;
}

// The window shows the camera's own picture again: its proportions are the source's, not those of
// the last dewarped layout.
void CFisheyeOpt::RestoreSourceRatio() {
    if (!display_ || display_->GetNodeIndexOfWindow.empty() || display_->SetWindowSourceSize.empty()) {
        return;
    }
    // The stream's lens data names the source size; without it the library's last picture does.
    int width = params_.sourceWidth;
    int height = params_.sourceHeight;
    int32_t size[6] = {};
    int returned = 0;
    // The 24 bytes are the six 32-bit values of size, of which the first two are used as width and
    // height. A reported kind of 0 or more skips the query and keeps the source size from params_.
    if (reportedInstallKind_ < 0 && reel_.QueryInfo(port_, 3, reinterpret_cast<char*>(size), 24, &returned) != 0) {
        width = size[0];
        height = size[1];
    }
    if (width > 0 && height > 0) {
        display_->SetWindowSourceSize(display_->GetNodeIndexOfWindow(nodeIndex_), 0, width, height);
    }
}

// A mode that keeps its layout leaves its positions under (node, name, install key).
void CFisheyeOpt::SaveCurrentLayout() {
    if (mode_ == nullptr || !mode_->KeepsLayout()) {
        return;
    }
    SavedLayoutList& list = owner_->SavedLayouts();
    // A second save for the same node, name and install mode reuses the first record. mode_ must
    // still be set, so callers save before they clear it.
    SavedLayout* saved = list.Find(nodeIndex_, mode_->GetName(), mode_->GetInstallMode());
    if (saved == nullptr) {
        saved = list.Add(std::make_unique<SavedLayout>(nodeIndex_, mode_->GetName(), mode_->GetInstallMode()));
    }
    mode_->SaveLayout(saved);
}

// The component holds the snapshot slots and hands this window its player's requests while it
// takes them; every other window's go to the media component's own functions.
void CFisheyeOpt::RedirectSnapshots(bool redirect) {
    takesSnapshots_ = redirect;
    if (redirect) {
        owner_->RouteSnapshots();
    }
}

bool CFisheyeOpt::SetMode(CFisheyeMode* mode) {
    if (port_ <= 0) {
        return false;
    }
    // Starts from an empty table so that the previous mode's views do not carry over;
    // RestoreLayout below may fill it before it goes to the library.
    params_.eptz = EptzTable{};
    UseScreenSize();
    reel_.RigisterDrawFunEx(port_, 16, nullptr, this);
    // Setting the current mode again, as SetSnapshotMode does, skips this block: the mode stays
    // attached and its layout is not saved here.
    if (mode_ != nullptr && mode_ != mode) {
        SaveCurrentLayout();
        CFisheyeMode* previous = mode_;
        mode_ = nullptr;
        TakeSecondViewFrom(previous);
        previous->Detach();
    }
    mode_ = mode;
    mode->Bind(nodeIndex_, channel_, port_, display_);
    mode->SetInstallMode(installMode_);
    mode->SetMountFlag(reportedInstallKind_ == 4 ? 1 : 0);
    RedirectSnapshots(mode->KeepsLayout());
    if (display_ && !display_->GetNodeIndexOfWindow.empty() && !display_->SetNodeFlag.empty()) {
        display_->SetNodeFlag(display_->GetNodeIndexOfWindow(nodeIndex_), mode->KeepsLayout() ? 0 : 1);
    }
    // Looked up under the key the layout was filed under: the mode's install mode, which is the
    // window's for most modes and a constant for the others.
    SavedLayout* saved = owner_->SavedLayouts().Find(nodeIndex_, mode->GetName(), mode->GetInstallMode());
    if (mode->HasSecondView()) {
        // Without the window library the second region starts without a view: the floating
        // square is then drawn in the node window.
        MakeSecondView();
        mode->SetSecondView(secondView_);
        if (saved != nullptr) {
            mode->RestoreLayout(saved, &params_.eptz, true);
        }
        // The second region is started before the main picture, and its outcome does not affect
        // SetMode's result: SetFeShowMode logs its failures and returns true.
        SetFeShowMode(mode, params_, true);
    }
    if (saved != nullptr) {
        mode->RestoreLayout(saved, &params_.eptz, false);
    }
    return SetFeShowMode(mode, params_, false);
}

bool CFisheyeOpt::SetFeShowMode(CFisheyeMode* mode, DewarpParams params, bool secondRegion) {
    params.installMode = installMode_;
    params.displayCode = secondRegion ? mode->GetSecondModeCode() : mode->GetModeCode();
    if (secondRegion) {
        DisplaySize local{};
        // The floating square is a third of the shorter side: 1920 by 1080 gives 1080 / 3 = 360.
        const int side = std::min(displaySize_->width, displaySize_->height) / 3;
        local.width = side;
        local.height = side;
        params.displaySize = &local;
        const intptr_t window =
            secondView_ != nullptr ? reinterpret_cast<intptr_t>(secondView_->GetNativeWindow()) : 0;
        if (reel_.FisheyeSecondRegion(port_, window, &params, 1) == 0) {
            LogFailure("REEL_FisheyeSecondRegion", __LINE__, kShowMode);
        }
        if (reel_.RigisterDrawFunEx(port_, 16, &CFisheyeOpt::DrawSecondRegion, this) == 0) {
            LogFailure("REEL_RigisterDrawFunEx", __LINE__, kShowMode);
        }
        return true;
    }
    if (reel_.OptFisheyeParams(port_, 0, &params) == 0) {
        LogFailure("REEL_OptFisheyeParams FISHEYE_SETPARAM", __LINE__, kShowMode);
        return false;
    }
    // Operation 0 sets the parameters and 1 reads them back. The read fills outputWidth_ and
    // outputHeight_, which CatchPictures later compares with the player's picture; if it fails,
    // the old values stay and the mode still starts.
    if (reel_.OptFisheyeParams(port_, 1, &params) != 0) {
        outputWidth_ = params.outputWidth;
        outputHeight_ = params.outputHeight;
    } else {
        LogFailure("REEL_OptFisheyeParams FISHEYE_GETPARAM", __LINE__, kShowMode);
    }
    if (mode_ != nullptr) {
        mode_->ApplyRegions(displaySize_->regions);
    }
    mode->Start();
    return true;
}

bool CFisheyeOpt::SetFisheyeParams(CFisheyeMode* mode, int index, int nX, int nY, int hAngle, int vAngle) {
    RedirectSnapshots(false);
    if (mode == nullptr) {
        if (mode_ != nullptr) {
            CFisheyeMode* current = mode_;
            mode_ = nullptr;
            TakeSecondViewFrom(current);
            current->Detach();
        }
        return true;
    }
    // Each call brings one index, so the table gathers them: index 2 followed by 3 leaves both
    // entries. A mode of another name, or having no current mode, starts it afresh.
    if (mode_ == nullptr || std::strcmp(mode_->GetName(), mode->GetName()) != 0) {
        eptzTable_.clear();
    }
    eptzTable_[index] = {nX, nY, hAngle, vAngle};
    SaveCurrentLayout();
    if (mode_ != nullptr && mode_ != mode) {
        CFisheyeMode* previous = mode_;
        mode_ = nullptr;
        TakeSecondViewFrom(previous);
        previous->Detach();
    }
    if (mode_ == nullptr) {
        mode_ = mode;
        mode->Bind(nodeIndex_, channel_, port_, display_);
    }
    mode_->SetEptzTable(eptzTable_);
    return true;
}

void CFisheyeOpt::SetSnapshotMode(SnapshotRequest& request) {
    if (port_ <= 0 || mode_ == nullptr) {
        return;
    }
    if (request.enable) {
        int32_t size[6] = {};
        int returned = 0;
        // The library's picture size becomes the output size asked for; params_ keeps it through
        // SetMode, which passes a copy on. If the query fails, the previous sizes stay.
        if (reel_.QueryInfo(port_, 3, reinterpret_cast<char*>(size), 24, &returned) != 0) {
            displaySize_->width = size[0];
            displaySize_->height = size[1];
            params_.outputWidth = size[0];
            params_.outputHeight = size[1];
        }
        // SetMode below is given the current mode and so does not save; without this line the
        // restart would restore an older layout or none.
        SaveCurrentLayout();
        reel_.StopFisheye(port_);
        if (reel_.StartFisheyeEx(port_, StartKind(), 2) == 0) {
            outputWidth_ = 0;
            outputHeight_ = 0;
        }
    } else {
        // Output sizes go back to zero for normal display. The layout is not saved on the way out,
        // so SetMode brings back the one filed on entering.
        outputWidth_ = 0;
        outputHeight_ = 0;
        UseScreenSize();
        params_.outputWidth = 0;
        params_.outputHeight = 0;
        reel_.StopFisheye(port_);
        reel_.StartFisheyeEx(port_, StartKind(), 0);
    }
    request.result = SetMode(mode_);
    request.width = outputWidth_;
    request.height = outputHeight_;
}

bool CFisheyeOpt::CatchPictures(int slot, int player, int count, int format, const char* path, bool open) {
    SnapshotRequest request;
    request.enable = true;
    SetSnapshotMode(request);
    if (!request.result) {
        return false;
    }
    // The dewarped picture takes the source size a little after the restart.
    int width = 0;
    int height = 0;
    const int64_t start = platform::Clocks::microseconds();
    // 3000000 / 1000 / 10 allows 300 polls; the clock test inside ends the wait earlier when the
    // sleeps take longer than 10 ms.
    for (int poll = 0; poll < static_cast<int>(kSizeWaitMicros / 1000 / kSizePollMs); ++poll) {
        if (!players_ || players_->GetPictureSize.empty() || players_->GetPictureSize(player, &width, &height) == 0) {
            break;
        }
        if (width == outputWidth_ && height == outputHeight_) {
            break;
        }
        if (platform::Clocks::microseconds() - start >= kSizeWaitMicros) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kSizePollMs));
    }
    if (width == 0 || height == 0) {
        return false;
    }
    // Connected before the snapshot is requested, so that a picture finished at once is still
    // counted. The same delegate is used to disconnect.
    const CatchHandler handler(this, &CFisheyeOpt::OnCatchOnePicture);
    Foundation::ConnectHostSignal(&context_, "CatchOnePicture", handler);
    owner_->CallSavedSnapshot(slot, player, count, format, path, open);
    // OnCatchOnePicture releases the semaphore once per signal, and each release ends one wait.
    // With a count of 3 and no signal this takes up to 9 seconds.
    for (int i = 0; i < count; ++i) {
        pictureDone_.wait(kPictureWaitMs);
    }
    // A fresh request has enable false, which restarts dewarping for normal display.
    request = SnapshotRequest{};
    SetSnapshotMode(request);
    Foundation::DisconnectHostSignal(&context_, "CatchOnePicture", handler);
    return true;
}

void CFisheyeOpt::OnCatchOnePicture(int, const char*, int, int) {
    pictureDone_.release(1);
}

// user is the CFisheyeOpt given at registration. While mode_ is null, as in the middle of a
// switch, the call draws nothing.
void CFisheyeOpt::DrawSecondRegion(int /*port*/, void* dc, void* /*reserved*/, void* user) {
    auto* window = static_cast<CFisheyeOpt*>(user);
    if (window != nullptr && window->mode_ != nullptr) {
        window->mode_->DrawSecondView(static_cast<HDC>(dc));
    }
}

}  // namespace Fisheye
