#pragma once
// The activity level map: the device's video statistics divide a time span into groups with one
// value each; the controller draws one bar per group over the window's current frame, labels the
// bars, shows the picture as an image element over the window's video picture, following it
// through every layout, and lets the page save it. A double click while it is on toggles full
// screen.
#include <cstdint>
#include <string>
#include <optional>
#include <vector>

#include "framework/LocalPath.h"
#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/ICustomerInfoSet.h"
#include "interfaces/IDeviceManagerSet.h"
#include "interfaces/ILocalFileSystemSet.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/IPlayerMgrSet.h"
#include "interfaces/IDeviceCall.h"
#include "interfaces/IRemoteDeviceMgrSet.h"
#include "media/core/HostBindings.h"
#include "media/core/LivenessFlag.h"
#include "media/analytics/WindowImageElements.h"
#include "media/core/IWinEventHandler.h"
#include "sdkshelf/panekit/PanekitApi.h"

namespace Avcore {

class CActiveLevelMap : public Foundation::IWinEventHandler {
  public:
    static constexpr int kDoubleClickPriority = 4;
    static constexpr int kBinaryBufferSize = 1 << 20;
    static constexpr int kReplySize = 1024;
    static constexpr int kWaitMs = 20000;

    explicit CActiveLevelMap(const ComponentContext* context);
    CActiveLevelMap(const CActiveLevelMap&) = delete;
    CActiveLevelMap& operator=(const CActiveLevelMap&) = delete;
    ~CActiveLevelMap() override;

    // Page methods.
    bool EnableActiveLevelMap(bool bEnable);
    // CreateActiveLevelMap waits for the device (the page host's and the older interface's road);
    // CreateActiveLevelMapLater answers once the device's worker is done.
    std::string CreateActiveLevelMap(std::string beginTime, std::string endTime, int groupcnt, int type,
                                     int channel);
    void CreateActiveLevelMapLater(std::string beginTime, std::string endTime, int groupcnt, int type, int channel,
                                   int id);
    bool SaveActiveLevelMap(const Foundation::WritePath& filePath);

    bool AcceptLButtonDblClk(int, WinEventArgs*, int* primary, int* secondary) override;
    int OnLButtonDblClk(WinEventArgs*, int) override;

    // One bar per value over packed bottom-up pixel rows; false on a rejected input.
    static bool DrawBars(std::uint8_t* pixels, int width, int height, int bits, const std::vector<int>& values,
                         int maximum);
    // The label font size for that many groups.
    static int LabelSize(int count);
    // The values of a statistics reply of `size` bytes; empty when its count is not `groups`.
    static std::vector<int> ReadValues(const std::uint8_t* reply, int size, int groups);

  private:
    void OnImplComLoaded();
    void OnPreRelease() { LetGo(); }
    void LetGo();
    int LoginHandle() const;
    struct Span {
        std::string beginTime;
        std::string endTime;
        int groupcnt = 0;
        int type = 0;
        int channel = 0;
    };
    static std::optional<std::vector<int>> FetchValues(Partsdeck::IDeviceLine& line, const Span& span);
    // The fetched values as bars over the window's frame, saved and shown; the picture's path or "".
    std::string ShowFetched(const Span& span, std::optional<std::vector<int>> values);
    bool GrabFrame();
    void DrawLabels(const std::string& path, const std::vector<int>& values);
    // The window the map is made for: the one kept by the last enable, else node 0's.
    int MapWindow();
    void Show();
    void GivePicture();
    void OnRegionChange(int windowId, const wpRect& rect);

    ComponentContext context_{};
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> display_;
    Foundation::CSharedPtr<Partsdeck::IPlayerMgrSet> players_;
    Foundation::CSharedPtr<Partsdeck::ICustomerInfoSet> customer_;
    Foundation::CSharedPtr<Partsdeck::IRemoteDeviceMgrSet> devices_;
    Foundation::CSharedPtr<Partsdeck::IDeviceManagerSet> deviceManager_;
    Foundation::CSharedPtr<Partsdeck::ILocalFileSystemSet> files_;
    bool enabled_ = false;
    // One element per window a map was shown over; the current one lies over node_'s picture.
    WindowImageElements elements_;
    Panekit::IElement* element_ = nullptr;
    // Whether the element shows the last map (until a disable).
    bool shown_ = false;
    int bitsPerPixel_ = 24;
    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint8_t> header_;
    std::vector<std::uint8_t> pixels_;
    int groupCount_ = 0;
    std::string result_;
    // The window id of the window, or -1 before the first enable.
    int node_ = -1;
    bool joined_ = false;
    LivenessFlag alive_ = MakeLivenessFlag();
    HostBindings bindings_{context_};
};

}  // namespace Avcore

FOUNDATION_TYPE_NAME(class, Avcore::CActiveLevelMap);
