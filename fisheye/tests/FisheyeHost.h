#pragma once
// A host for the fisheye display as the media component's sets see it: the framework's registries
// and host signals, a display with one window per node (a size, a selected node, its window-event
// handlers, a recording render object), players with ports, channels, devices and draw signals, the
// device sets that carry the overlay request, the serial snapshot set, and the real play library
// stand-in, whose e-PTZ records and lens callbacks the host also records.
#include <json/json.h>

#include <atomic>
#include <cstring>
#include <thread>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include "fisheye/CFisheye.h"
#include "fisheye/CFisheyeOpt.h"
#include "framework/CHostRegistries.h"
#include "framework/CHostSignals.h"
#include "framework/CSignal.h"
#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "framework/tests/HostTestKit.h"
#include "interfaces/IDeviceManagerSet.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/IPlayerMgrSet.h"
#include "interfaces/IRemoteDeviceMgrSet.h"
#include "interfaces/ISerialCrabPicSet.h"
#include "interfaces/tests/DeviceCallsAtOnce.h"
#include "interfaces/types/DewarpRecords.h"
#include "sdkshelf/panekit/PanekitApi.h"

namespace FisheyeTesting {

// What the render object was asked to draw.
struct Drawn {
    char kind;  // 'r' rectangle, 'l' line
    float x0, y0, x1, y1;
    float width;
    Panekit::wpColor colour;
};

class RecordingRender : public Panekit::IWindowRender {
  public:
    void DrawRectangle(HDC, const wpRect*, Panekit::wpPoint a, Panekit::wpPoint b, int, float width,
                       Panekit::wpColor colour) override;
    void DrawLine(HDC, const wpRect*, Panekit::wpPoint a, Panekit::wpPoint b, int, float width,
                  Panekit::wpColor colour) override;
    void DrawPointMark(HDC, Panekit::wpPoint, int, float, Panekit::wpColor, int) override {}
    void FillTwoColours(HDC, const wpRect*, Panekit::wpPoint, Panekit::wpPoint, Panekit::wpColor,
                        Panekit::wpColor) override {}
    void FillRectangle(HDC, const wpRect*, Panekit::wpPoint, Panekit::wpPoint, Panekit::wpColor) override {}
    // A label measures 10 pixels a character by 20.
    bool MeasureText(HDC, const wpRect*, const Panekit::wpPen*, const char* text, float* width,
                     float* height) override {
        *width = 10.0f * static_cast<float>(std::strlen(text));
        *height = 20.0f;
        return true;
    }
    void DrawTextInBox(HDC, const wpRect*, Panekit::wpPoint, Panekit::wpPoint, const Panekit::wpPen*,
                       const char*, int, int, int) override {}
    void DrawTextAt(HDC, Panekit::wpPoint, const Panekit::wpPen*, const char*, int, int) override {}
    void DrawEllipse(HDC, float, float, float, float, float, Panekit::wpColor) override {}
    void DrawBox(HDC, float, float, float, float, float, Panekit::wpColor) override {}
    void FillEllipse(HDC, float, float, float, float, float, Panekit::wpColor, Panekit::wpColor) override {}
    void DrawPolygonLabel(HDC, int, const char*, const Panekit::wpPoint*, int, int, float, float, float,
                          float, int, int) override {}
    void DrawArrow(HDC, Panekit::wpPoint, Panekit::wpPoint, float, Panekit::wpColor) override {}
    bool DrawImageFile(HDC, const char*, float, float, float, float, float, float) override { return false; }
    bool GetImageSize(const char*, int*, int*) override { return false; }
    bool CreateVirtualImage(std::shared_ptr<Panekit::IVirtualImage>*, int, int) override { return false; }
    std::vector<Drawn> Take();

  private:
    std::mutex lock_;
    std::vector<Drawn> drawn_;
};

class FisheyeHost {
  public:
    using DrawSignal = Foundation::CSignal3<int, long, HDC, bool>;

    FisheyeHost();
    ~FisheyeHost();

    // The component as its loader makes it, then the host's start-up signals.
    Fisheye::CFisheye& Create();
    // A player on the node: port (allocated in the play library up to that number), channel, device.
    void AddPlayer(int node, int player, int port, int channel = 0, int device = 11);
    // Player status as the player manager reports it.
    void ReportStatus(int node, int player, Partsdeck::IPlayerMgrSet::PlayerStatus status);
    Json::Value Call(const std::string& method, const Json::Value& params);
    // Window events of the node, through its registered handlers.
    void Press(int node, int x, int y);
    void Release(int node, int x, int y);
    void Move(int node, int x, int y);
    // The pointer over the window without a button (event kind 11).
    void Point(int node, int x, int y);
    void Wheel(int node, int x, int y, double delta);
    // One frame drawn on the player: its draw signal.
    void DrawFrame(int player);

    std::string CallLog();
    void ClearCallLog();
    void InjectFailure(const char* function, int code);
    std::vector<Fisheye::EptzRecord> EptzRecords();
    std::vector<Json::Value> EventParams(const std::string& name) { return page_.EventParams(name); }
    std::vector<std::tuple<std::string, int, bool>> Statuses();
    std::vector<std::pair<int, std::string>> Overlays();

    Foundation::CHostRegistries registries;
    ComponentContext context{};
    Foundation::CHostSignals hostSignals;
    HostTesting::TaskQueue tasks;
    Foundation::CSignal4<int, const char*, int, int> catchOnePicture;
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> display;
    Foundation::CSharedPtr<Partsdeck::IPlayerMgrSet> players;
    Foundation::CSharedPtr<Partsdeck::IRemoteDeviceMgrSet> remote;
    std::unique_ptr<PartsdeckTesting::DeviceCallsAtOnce> worker;
    Foundation::CSharedPtr<Partsdeck::IDeviceManagerSet> devices;
    Foundation::CSharedPtr<Partsdeck::ISerialCrabPicSet> crab;
    RecordingRender render;
    int selected = 0;
    float windowWidth = 640;
    float windowHeight = 288;
    int pictureWidth = 0;  // what GetPictureSize answers (0: fails)
    int pictureHeight = 0;
    std::vector<std::pair<int, int>> ratios;  // SetWindowSourceSize (width, height)
    std::string overlayReply = R"({"result": true, "params": {"region": [1, 2, 3, 4]}})";
    Fisheye::CFisheye* component = nullptr;
    // Functions the resolver answers by name before it asks the libraries (a window library's
    // stand-in, for example).
    std::map<std::string, void*> functions;
    // The media component's own serial snapshot: counts its calls and writes `count` pictures on a
    // thread of its own, each reported through "CatchOnePicture".
    bool MediaSnapshot(int player, int count, int format, const char* path, bool open);
    std::atomic<int> snapshotCalls{0};
    std::atomic<int> picturesWritten{0};
    // Slot 1's own function (the local grab): counted here, then as slot 0's.
    bool MediaLocalSnapshot(int player, int count, int format, const char* path, bool open);
    std::atomic<int> localSnapshotCalls{0};
    std::atomic<int> pictureSizeCalls{0};

  private:
    void* Resolve(const char* module, const char* function);
    int SelectedNode() { return selected; }
    int LastLogin() { return 3; }
    bool DisplayRegisterWinEventHandler(int node, Foundation::IWinEventHandler* handler);
    bool DisplayUnregisterWinEventHandler(int node, Foundation::IWinEventHandler* handler);
    wpRect DisplayGetWindowDisplayRect(int);
    Panekit::IWindowRender* DisplayGetWindowRenderer(int, HDC);
    int DisplayGetNodeIndexOfWindow(int node);
    bool DisplaySetWindowSourceSize(int, int, int width, int height);
    void DisplaySetNodeFlag(int, uint8_t);
    int PlayersGetActivePlayer(int node);
    int PlayersGetPlayPort(int player);
    int PlayersGetPlayChannel(int player);
    int PlayersGetPlayDeviceID(int player);
    bool PlayersConnectAllPlayerStatus(Partsdeck::IPlayerMgrSet::StatusHandler handler);
    bool PlayersConnectDraw(int player, Partsdeck::IPlayerMgrSet::DrawHandler handler,
                            Foundation::ISignal::IDestructor* owner);
    bool PlayersDisconnectDraw(int player, Partsdeck::IPlayerMgrSet::DrawHandler handler);
    int PlayersGetPictureSize(int, int* width, int* height);
    bool RemoteTransmitInfoOf(int device, const char* request, char* reply, int size, int);
    void OnReply(const char* text) { page_.Add(text); }
    bool RunAndRelease(Foundation::ITask* task) { return tasks.RunAndRelease(task); }
    void OnStatus(char* name, int node, bool active);
    void Dispatch(int node, int kind, int x, int y, double delta);
    template <class Fn>
    Fn Sim(const char* name);

    HostTesting::PageTexts page_;
    int nextId_ = 1;
    std::map<int, int> activePlayers_;
    std::map<int, std::tuple<int, int, int>> playerFacts_;  // player -> port, channel, device
    std::map<int, std::unique_ptr<DrawSignal>> drawSignals_;
    std::map<int, std::vector<Foundation::IWinEventHandler*>> handlers_;
    Partsdeck::IPlayerMgrSet::StatusHandler statusHandler_;
    std::mutex lock_;
    std::vector<std::tuple<std::string, int, bool>> statuses_;
    std::vector<std::pair<int, std::string>> overlays_;
    std::vector<std::thread> writers_;
};

}  // namespace FisheyeTesting
