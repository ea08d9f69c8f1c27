#include "media/recording/CSingleGrabCtrl.h"

#include <json/json.h>

#include <cstring>
#include <new>
#include <vector>

#include "framework/CComMethod.h"
#include "framework/ComponentHelpers.h"
#include "framework/HostFileService.h"
#include "framework/MethodRegistry.h"
#include "interfaces/IAVOperationSet.h"
#include "media/core/AddToolbarButton.h"
#include "media/players/PlayLibrary.h"
#include "media/recording/RecordingPaths.h"
#include "media/recording/SnapshotFormat.h"
#include "media/recording/ToolbarButtons.h"
#include "platform/WholeFile.h"
#include "sdkshelf/panekit/PanekitApi.h"

namespace Avcore {

namespace {

constexpr const char* kPlaybackKind = "netPlayback";
constexpr int kButtonPlace = 3;
constexpr int kBmpFormat = 0;
constexpr int kJpegBestFormat = 1;
constexpr int kPictureSlack = 4096;

}  // namespace

CSingleGrabCtrl::CSingleGrabCtrl(const ComponentContext* context) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    click_.bind(this, &CSingleGrabCtrl::OnButtonClick);
    using Handler = fastdelegate::FastDelegate0<>;
    using C = CSingleGrabCtrl;
    bindings_.Connect("ImplComLoaded", Handler(this, &C::OnImplComLoaded));
    bindings_.Connect("InterfaceInstantiationSignal", Handler(this, &C::OnInterfaceInstantiation));
    using Foundation::MakeComMethod;
    // The device's snapshots answer later: the device's pictures are awaited off the component thread. The
    // synchronous siblings after them serve the page host and the older interface, whose calls wait.
    // Page method "CrabOnePicture" (format, open, id): answers later with the same value as without id.
    bindings_.RegisterMethod("CrabOnePicture", Foundation::kIdInParamsLevel,
                             MakeComMethod(this, &C::CrabOnePictureLater, "format", "open", "id"));
    // Page method "CrabOnePicture" (format, path, open, id): answers later with the same value as without id.
    bindings_.RegisterMethod("CrabOnePicture", Foundation::kIdInParamsLevel,
                             MakeComMethod(this, &C::CrabOnePictureInLater, "format", "path", "open", "id"));
    // Page method "CrabOnePicture": a snapshot of the selected window (format 1 to 5: a .jpg of quality 100, 70, 50, 30 or 10; any other, such as 0: a .bmp) into the "LiveSnapshot" storage folder for live video or "PlaybackSnapshot" for a playback; true when it was taken. A local path (path) must lie inside a page folder or come from the file dialog.
    bindings_.RegisterMethod("CrabOnePicture", 0, MakeComMethod(this, &C::CrabOnePicture, "format", "open"));
    // Page method "CrabOnePicture" (format, path, open): the same into the folder path (a folder, not a file name) instead of the storage folder; false for a folder outside the page folders.
    bindings_.RegisterMethod("CrabOnePicture", 0,
                             MakeComMethod(this, &C::CrabOnePictureIn, "format", "path", "open"));
    // Page method "CrabOnePictureByName": a snapshot of the selected window into the file path as named (its folder made), as a JPEG for format 1 to 5 (quality 100, 70, 50, 30, 10) and a bitmap for any other, such as 0, whatever the name's extension; sent as "SnapOnePictureResult"; 0 when written, 1 without a folder or for a path outside the page folders, another number when the picture failed. A local path (path) must lie inside a page folder or come from the file dialog.
    bindings_.RegisterMethod("CrabOnePictureByName", 0,
                             MakeComMethod(this, &C::CrabOnePictureByName, "format", "path", "open"));
    // Page method "CrabPicturesOfAllVideos": a snapshot of every shown window into the folder `path`, in format as "CrabOnePicture" takes it; true, false (nothing taken) for a folder outside the page folders. A local path (path) must lie inside a page folder or come from the file dialog.
    bindings_.RegisterMethod("CrabPicturesOfAllVideos", 0,
                             MakeComMethod(this, &C::CrabPicturesOfAllVideos, "format", "path"));
}

CSingleGrabCtrl::~CSingleGrabCtrl() {
    bindings_.Release();
}

void CSingleGrabCtrl::OnImplComLoaded() {
    display_ = Foundation::QueryInterfaceSetOf<Partsdeck::IMultiNodeDisplayMgrSet>(&context_, "");
    playerMgr_ = Foundation::QueryInterfaceSetOf<Partsdeck::IPlayerMgrSet>(&context_, "");
    customerInfo_ = Foundation::QueryInterfaceSetOf<Partsdeck::ICustomerInfoSet>(&context_, "");
    files_ = Foundation::QueryInterfaceSetOf<Partsdeck::ILocalFileSystemSet>(&context_, "");
    deviceManager_ = Foundation::QueryInterfaceSetOf<Partsdeck::IDeviceManagerSet>(&context_, "");
    translations_ = Foundation::QueryInterfaceSetOf<Partsdeck::ITranslationTableSet>(&context_, "");
    snapshotSet_ = Foundation::QueryInterfaceSetOf<Partsdeck::ISerialCrabPicSet>(&context_, "");
    // The signal returns nothing: a handler of another signature would be refused.
    bindings_.Connect("UserCreatingButtonSignal",
                      fastdelegate::FastDelegate2<int, int>(this, &CSingleGrabCtrl::OnUserCreatingButton));
}

void CSingleGrabCtrl::OnInterfaceInstantiation() {
    if (auto set = Foundation::QueryInterfaceSetOf<Partsdeck::IAVOperationSet>(&context_, "")) {
        set->SnapPlaybackWindow.bind(this, &CSingleGrabCtrl::CrabOnePictureIn);
    }
}

// --- windows, players and paths ---

int CSingleGrabCtrl::SelectedWindow() {
    return display_ && !display_->GetSelectedWindowId.empty() ? display_->GetSelectedWindowId() : -1;
}

int CSingleGrabCtrl::ActivePlayer(int windowId) {
    return playerMgr_ && !playerMgr_->GetActivePlayer.empty() ? playerMgr_->GetActivePlayer(windowId) : 0;
}

bool CSingleGrabCtrl::IsPlaybackPlayer(int windowId, int playerId) {
    return playerId != 0 && playerMgr_ && !playerMgr_->GetPlayerID.empty() &&
           playerMgr_->GetPlayerID(windowId, kPlaybackKind) == playerId;
}

std::string CSingleGrabCtrl::StoragePathOf(bool playback) {
    if (!customerInfo_ || customerInfo_->GetStoragePath.empty()) {
        return "";
    }
    const char* path = customerInfo_->GetStoragePath(playback ? "PlaybackSnapshot" : "LiveSnapshot");
    return path == nullptr ? "" : path;
}

bool CSingleGrabCtrl::HandToEngine(int windowId, int playerId, int format, const char* path, bool open) {
    if (!snapshotSet_) {
        return false;
    }
    auto& engine =
        IsPlaybackPlayer(windowId, playerId) ? snapshotSet_->crabPicture2 : snapshotSet_->crabPicture;
    return !engine.empty() && engine(playerId, 1, format, path == nullptr ? "" : path, open);
}

void CSingleGrabCtrl::HandToEngineLater(int windowId, int playerId, int format, const char* path, bool open,
                                        int id) {
    if (!snapshotSet_ || snapshotSet_->crabPictureLater.empty() || IsPlaybackPlayer(windowId, playerId)) {
        Foundation::SendLaterAnswer(&context_, id, HandToEngine(windowId, playerId, format, path, open));
        return;
    }
    const Partsdeck::LaterAnswer* answer =
        snapping_.Add(id, [this, id](int taken) { Foundation::SendLaterAnswer(&context_, id, taken != 0); });
    if (!snapshotSet_->crabPictureLater(playerId, 1, format, path == nullptr ? "" : path, open, answer)) {
        snapping_.Cancel(id, 0);
    }
}

// --- page methods ---

bool CSingleGrabCtrl::CrabOnePicture(int format, bool open) {
    const int windowId = SelectedWindow();
    const int player = ActivePlayer(windowId);
    const std::string path = StoragePathOf(IsPlaybackPlayer(windowId, player));
    return HandToEngine(windowId, player, format, path.c_str(), open);
}

bool CSingleGrabCtrl::CrabOnePictureIn(int format, const char* path, bool open) {
    const int windowId = SelectedWindow();
    return HandToEngine(windowId, ActivePlayer(windowId), format, path, open);
}

void CSingleGrabCtrl::CrabOnePictureLater(int format, bool open, int id) {
    const int windowId = SelectedWindow();
    const int player = ActivePlayer(windowId);
    const std::string path = StoragePathOf(IsPlaybackPlayer(windowId, player));
    HandToEngineLater(windowId, player, format, path.c_str(), open, id);
}

void CSingleGrabCtrl::CrabOnePictureInLater(int format, const char* path, bool open, int id) {
    const int windowId = SelectedWindow();
    HandToEngineLater(windowId, ActivePlayer(windowId), format, path, open, id);
}

bool CSingleGrabCtrl::CrabPicturesOfAllVideos(int format, const char* path) {
    if (PermittedSnapshotFolder(customerInfo_, path).empty() && path != nullptr && path[0] != '\0') {
        return false;
    }
    if (!display_ || display_->GetVisibleCount.empty() || display_->IsDisplayReady.empty() ||
        display_->GetWindowId.empty()) {
        return true;
    }
    const int visible = display_->GetVisibleCount();
    const int views = display_->IsDisplayReady();
    for (int node = 0; node < visible; ++node) {
        for (int view = 0; view < views; ++view) {
            const int windowId = display_->GetWindowId(node, view);
            const int player = ActivePlayer(windowId);
            if (player == 0) {
                continue;
            }
            // The call answers true whatever each window's snapshot gives: none is waited for.
            if (IsPlaybackPlayer(windowId, player)) {
                HandToEngine(windowId, player, format, path, false);
            } else if (snapshotSet_) {
                unheard_.Take(*snapshotSet_, player, 1, format, path == nullptr ? "" : path, false);
            }
        }
    }
    return true;
}

int CSingleGrabCtrl::CrabOnePictureByName(int format, const char* path, bool /*open*/) {
    // The event names the file as the page did ("\" or "/"); the rule holds what it names.
    const std::string given = path == nullptr ? "" : path;
    const Foundation::LocalPath checked = Foundation::CheckLocalPath(given, Foundation::PathUse::Write);
    if (!checked) {
        return kNoDirectory;
    }
    const int player = ActivePlayer(SelectedWindow());
    const std::string& normalised = checked.Path();
    const size_t split = normalised.find_last_of('/');
    if (split == std::string::npos || split == 0) {
        return kNoDirectory;
    }
    const std::string directory = normalised.substr(0, split);
    const std::string name = normalised.substr(split + 1);
    if (name.empty() || !files_ || files_->CreateDirectoryPath.empty() ||
        !files_->CreateDirectoryPath("", directory.c_str())) {
        return kNoDirectory;
    }
    const int port = playerMgr_ && !playerMgr_->GetPlayPort.empty() ? playerMgr_->GetPlayPort(player) : -1;
    const int result = WritePicture(port, format, directory, name);
    if (result == kWritten) {
        Json::Value params;
        params["name"] = given;
        // Page event "SnapOnePictureResult" {name}: a named snapshot written.
        Foundation::FirePageEvent(&context_, "SnapOnePictureResult", params);
    }
    return result;
}

int CSingleGrabCtrl::WritePicture(int port, int format, const std::string& directory,
                                  const std::string& name) {
    int32_t size[6] = {};
    int returned = 0;
    if (Reel::QueryInfo(&context_, port, ReelcastApi::kQueryPictureSize, reinterpret_cast<char*>(size),
                        static_cast<int>(sizeof size), &returned) == 0 ||
        size[0] <= 0 || size[1] <= 0) {
        return kNoPictureSize;
    }
    const size_t bytes = static_cast<size_t>(size[0]) * static_cast<size_t>(size[1]) * 4 + kPictureSlack;
    std::vector<char> buffer;
    try {
        buffer.resize(bytes);
    } catch (const std::bad_alloc&) {
        return kNoMemory;
    }
    int written = 0;
    const int ok = IsJpegSnapshotFormat(format)
                       ? Reel::GetPicJPEG(&context_, port, buffer.data(), static_cast<int>(bytes), &written,
                                          JpegSnapshotQuality(format))
                       : Reel::GetPicBMP(&context_, port, buffer.data(), static_cast<int>(bytes), &written);
    if (ok == 0 || written <= 0) {
        return kNoPicture;
    }
    if (files_->OpenFile.empty() || files_->WriteFile.empty() || files_->CloseFile.empty()) {
        return kNotOpened;
    }
    // Written whole or not at all: a short write or a failed close leaves no picture and the earlier
    // one as it was, and says so.
    platform::WholeFile whole(Foundation::HostFileService::NormalizePath((directory + "/" + name).c_str()));
    FILE* file = files_->OpenFile("", "", whole.TemporaryPath().c_str(), "wb+");
    if (file == nullptr) {
        return kNotOpened;
    }
    const int count = files_->WriteFile(file, buffer.data(), 1, written);
    const bool closed = files_->CloseFile(file) == 0;
    if (!whole.CommitWritten(count == written && closed)) {
        return kNotWritten;
    }
    return kWritten;
}

// --- the button ---

const char* CSingleGrabCtrl::ButtonTip() {
    return ToolbarTip(translations_, "w_Snap", "med.Snap");
}

void CSingleGrabCtrl::OnUserCreatingButton(int nodeIndex, int viewIndex) {
    AddNodeButton(display_, nodeIndex, viewIndex, "CapturePic", click_, kButtonPlace,
                  Partsdeck::IMultiNodeDisplayMgrSet::TipProvider(this, &CSingleGrabCtrl::ButtonTip),
                  buttons_);
}

int CSingleGrabCtrl::OnButtonClick(int buttonId, int /*value*/, int state) {
    auto found = buttons_.find(buttonId);
    if (found == buttons_.end()) {
        return 2;
    }
    if (!display_ || display_->GetWindowId.empty() || !snapshotSet_) {
        return state;
    }
    const int windowId = display_->GetWindowId(found->second, 0);
    const int player = ActivePlayer(windowId);
    const bool playback = IsPlaybackPlayer(windowId, player);
    const std::string path = StoragePathOf(playback);
    if (playback) {
        if (!snapshotSet_->crabPicture2.empty()) {
            snapshotSet_->crabPicture2(player, 1, kBmpFormat, path.c_str(), true);
        }
        return state;
    }
    const char* field =
        customerInfo_ && !customerInfo_->GetProductField.empty() ? customerInfo_->GetProductField() : nullptr;
    const bool jpeg =
        field != nullptr && (std::strcmp(field, "Camera") == 0 || std::strcmp(field, "ZORA") == 0);
    unheard_.Take(*snapshotSet_, player, 1, jpeg ? kJpegBestFormat : kBmpFormat, path.c_str(), true);
    return state;
}

}  // namespace Avcore
