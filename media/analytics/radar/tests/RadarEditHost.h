/*
 * Wires real radar components to fakes through one set of registries, so that a test drives them
 * by signals and mouse events and reads back what they drew, uploaded or told the page. The
 * constructor binds the fakes and registers the data manager and the map control. A derived
 * fixture then adds its own editor and emits the load signal, which this base leaves to it.
 * Requests to the radar pass through the scripted carrier, either at once or when a test releases
 * them. The fakes share one window rectangle, so changing it affects both the display's answers
 * and the events built afterwards.
 */
#pragma once
// The host of the radar map editors' tests: a display of one 960 x 540 map window (window id 30 +
// node), a player whose draw callback the test calls, a device file set that hands out a picture and
// keeps what is uploaded, the user's folder in a temporary directory, and the real map control and
// data manager the editors follow.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "framework/CHostRegistries.h"
#include "framework/CSignal.h"
#include "framework/ComponentHelpers.h"
#include "framework/ModuleManager.h"
#include "framework/tests/HostTestKit.h"
#include "framework/tests/ScopedPageFileFolders.h"
#include "interfaces/ICXImageSet.h"
#include "interfaces/ICustomerInfoSet.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/IPlayerMgrSet.h"
#include "interfaces/IRemoteDeviceMgrSet.h"
#include "interfaces/IRemoteFileManagerSet.h"
#include "interfaces/tests/DeviceCallsAtOnce.h"
#include "media/analytics/radar/CRadarDataManager.h"
#include "media/analytics/radar/CRadarMapCalibration.h"
#include "media/analytics/radar/tests/RecordingRender.h"
#include "media/analytics/radar/tests/ScriptedCarrier.h"
#include "media/core/CxImage.h"
#include "platform/RunFolder.h"

namespace RadarTesting {

namespace fs = std::filesystem;

// One file sent to the device. The picture is decoded during the upload, so a test can still
// examine it after the local file has been changed or removed.
struct Upload {
    std::string local;
    std::string folder;
    std::string name;
    CxImage picture;  // what the file held when it was sent
    uint32_t type = 0;
};

struct EditorFakes {
    wpRect rect{0, 0, 960, 540};
    RecordingRender render;
    // The handler connected last, whichever player it belongs to. Draw() calls this one, while the
    // map of handlers by player serves tests with several views.
    Partsdeck::IPlayerMgrSet::DrawHandler draw;
    int joins = 0;
    int leaves = 0;
    std::vector<int> dragFlags;
    std::string devicePicture;
    std::vector<Upload> uploads;

    int WindowId(int node, int) { return 30 + node; }
    // The inverse of WindowId: node 1 gives window 31, and window 31 gives node 1 again.
    int NodeOf(int window) { return window - 30; }
    wpRect Rect(int) { return rect; }
    Panekit::IWindowRender* Renderer(int, HDC) { return &render; }
    // Counts the call and reports success, since the raised count is above zero. Leave works the
    // same way.
    bool Join(int, Foundation::IWinEventHandler*) { return ++joins > 0; }
    bool Leave(int, Foundation::IWinEventHandler*) { return ++leaves > 0; }
    bool Dragging(int, int flag) {
        dragFlags.push_back(flag);
        return true;
    }
    int ActivePlayer(int) { return 7; }
    bool ConnectDraw(int player, Partsdeck::IPlayerMgrSet::DrawHandler handler,
                     Partsdeck::IPlayerMgrSet::Destructor*) {
        draw = handler;
        draws[player].push_back(handler);
        return true;
    }
    bool DisconnectDraw(int player, Partsdeck::IPlayerMgrSet::DrawHandler handler) {
        // Clears the current handler only if it is the one being disconnected. An earlier handler
        // does not take its place, so Draw() then returns nothing even if others are still
        // connected.
        if (draw == handler) {
            draw.clear();
        }
        std::erase(draws[player], handler);
        return true;
    }
    // The draw callbacks connected to each player, in order.
    std::map<int, std::vector<Partsdeck::IPlayerMgrSet::DrawHandler>> draws;
    bool Download(int, const char*, const char* local) {
        std::error_code error;
        // With the error code passed in, a missing picture makes the download return false instead
        // of throwing. An existing local copy is overwritten.
        return fs::copy_file(devicePicture, local, fs::copy_options::overwrite_existing, error);
    }
    bool UploadFile(int, const char* local, const char* folder, const char* name) {
        Upload upload{local, folder, name, CxImage{}, 0};
        // A file that cannot be decoded fails the upload and is not recorded, so each entry in the
        // list holds a picture that loaded.
        if (!upload.picture.Load(local, 0)) {
            return false;
        }
        upload.type = upload.picture.GetType();
        uploads.push_back(upload);
        return true;
    }
    static bool Decode(CxImage* image, const char* path, int type) { return image->Load(path, type); }
};

class RadarEditHost : public ::testing::Test {
  protected:
    RadarEditHost() {
        // Kept as a member because UserFolder() hands out a pointer into this string, which has to
        // stay valid after the call.
        userFolder_ = folder_.string();
        // The maps the tests load lie in a folder the page may use.
        pageFolders_ = std::make_unique<FoundationTesting::ScopedPageFileFolders>(
            (folder_ / "settings.json").string(), std::vector<std::string>{folder_.string()});
        fakes_.devicePicture = (folder_ / "device-map.png").string();

        registries_.FillContext(context_, &modules_);
        context_.SendPageText.bind(&texts_, &HostTesting::PageTexts::Add);
        // The signals and the fake sets are registered before the components are built further
        // down, so that they are there for a component that looks them up early.
        registries_.Signals().RegisterSignal("ImplComLoaded", &loaded_);
        registries_.Signals().RegisterSignal("videoPlayWinRegionChangeSignal", &region_);
        auto devices = HostTesting::RegisterEmptySet<Partsdeck::IRemoteDeviceMgrSet>(registries_);
        devices->TransmitInfoOf.bind(&carrier_, &ScriptedCarrier::TransmitInfoOf);
        deviceCalls_ = std::make_unique<PartsdeckTesting::DeviceCallsAtOnce>(devices);
        auto files = HostTesting::RegisterEmptySet<Partsdeck::IRemoteFileManagerSet>(registries_);
        files->DownloadFile.bind(&fakes_, &EditorFakes::Download);
        files->UploadFile.bind(&fakes_, &EditorFakes::UploadFile);
        auto images = HostTesting::RegisterEmptySet<Partsdeck::ICXImageSet>(registries_);
        images->DecodeImageFile.bind(&EditorFakes::Decode);
        auto customer = HostTesting::RegisterEmptySet<Partsdeck::ICustomerInfoSet>(registries_);
        customer->GetUserDirectory.bind(this, &RadarEditHost::UserFolder);
        auto display = HostTesting::RegisterEmptySet<Partsdeck::IMultiNodeDisplayMgrSet>(registries_);
        display->GetWindowId.bind(&fakes_, &EditorFakes::WindowId);
        display->GetNodeIndexOfWindow.bind(&fakes_, &EditorFakes::NodeOf);
        // Display, client and cell rectangle are the same here, so window coordinates need no
        // offset between them.
        display->GetWindowDisplayRect.bind(&fakes_, &EditorFakes::Rect);
        display->GetWindowClientRect.bind(&fakes_, &EditorFakes::Rect);
        display->GetWindowCellRect.bind(&fakes_, &EditorFakes::Rect);
        display->GetWindowRenderer.bind(&fakes_, &EditorFakes::Renderer);
        display->RegisterWinEventHandler.bind(&fakes_, &EditorFakes::Join);
        display->UnregisterWinEventHandler.bind(&fakes_, &EditorFakes::Leave);
        display->SetWindowViewState.bind(&fakes_, &EditorFakes::Dragging);
        auto players = HostTesting::RegisterEmptySet<Partsdeck::IPlayerMgrSet>(registries_);
        players->GetActivePlayer.bind(&fakes_, &EditorFakes::ActivePlayer);
        players->ConnectDraw.bind(&fakes_, &EditorFakes::ConnectDraw);
        players->DisconnectDraw.bind(&fakes_, &EditorFakes::DisconnectDraw);
        data_ = HostTesting::RegisterShared(registries_, new Avcore::CRadarDataManager(&context_));
        map_ = HostTesting::RegisterShared(registries_, new Avcore::CRadarMapCalibration(&context_));
    }
    ~RadarEditHost() override {
        // This body runs before the members are destroyed. The registries let go of the components
        // while the context, the signals and the fakes they point to still exist.
        registries_.ClearMethods();
        registries_.ClearInterfaces();
    }
    const char* UserFolder() { return userFolder_.c_str(); }

    // A picture of width x height, red inside `marked` and blue around it, saved as the type.
    static std::string Picture(const fs::path& path, int width, int height, uint32_t type,
                               wpRect marked = wpRect{0, 0, 0, 0}) {
        CxImage image;
        image.Create(width, height);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // The right and bottom edges are not part of the marked area: left 10 and right 20
                // colour columns 10 to 19. The default rectangle is empty and leaves the whole
                // picture blue.
                const bool inside = x >= marked.left && x < marked.right && y >= marked.top && y < marked.bottom;
                image.SetPixel(x, y, inside ? 255 : 0, 0, inside ? 0 : 255);
            }
        }
        EXPECT_TRUE(image.Save(path.string().c_str(), type));
        return path.string();
    }
    // Shows the device's map for pixel-line work in node 1 (window 31).
    void ShowMap() { ASSERT_TRUE(map_->ActiveRadarMapCalibration(9, 1, "/mnt/appdata/radarPicCur/radarmap.jpg", {true})); }
    // Builds an event for node 1 with the other fields zeroed. Coordinates lose their fraction,
    // and both rectangles are copied at the time of the call, so a test that changes the window
    // size has to do so first.
    WinEventArgs Event(int kind, float x, float y) {
        WinEventArgs event{};
        event.kind = kind;
        event.windowKey = 1;
        event.windowRect = fakes_.rect;
        event.secondRect = fakes_.rect;
        event.x = static_cast<int>(x);
        event.y = static_cast<int>(y);
        return event;
    }
    std::vector<std::string> Draw() {
        // Recorded calls are dropped first, so the result holds one pass of drawing. An empty
        // result can mean that no handler is connected or that the handler drew nothing.
        fakes_.render.calls.clear();
        if (!fakes_.draw.empty()) {
            EXPECT_TRUE(fakes_.draw(7, 0, nullptr));
        }
        return fakes_.render.calls;
    }

    // Declared ahead of the members that use the folder: folder_ refers to a path inside own_, and
    // members are built in the order of declaration.
    const platform::RunFolder own_{"radar-edit"};
    const fs::path& folder_ = own_.Path();
    std::unique_ptr<FoundationTesting::ScopedPageFileFolders> pageFolders_;
    std::string userFolder_;
    ModuleManager modules_;
    Foundation::CHostRegistries registries_;
    ComponentContext context_{};
    HostTesting::PageTexts texts_;
    Foundation::CSignal0<void> loaded_;
    Foundation::CSignal2<int, const wpRect&> region_;
    ScriptedCarrier carrier_;
    // Calls posted to a device's worker run through the carrier at once (or wait, while held).
    std::unique_ptr<PartsdeckTesting::DeviceCallsAtOnce> deviceCalls_;
    EditorFakes fakes_;
    // Plain pointers for the tests to reach into the components; they are valid until the
    // destructor empties the registries.
    Avcore::CRadarDataManager* data_ = nullptr;
    Avcore::CRadarMapCalibration* map_ = nullptr;
};

}  // namespace RadarTesting
