#pragma once
// The device heat map: the page asks a channel's heat-map service for the grid of a time span, the
// controller colours it over the selected window's current frame, shows it there and keeps it so
// that the page can save it ("CreateHeatMap", "SaveHeatMap"). Everything runs on the component
// thread.
#include <cstdint>
#include <string>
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
#include "interfaces/IShapeEleDrawSet.h"
#include "media/core/HostBindings.h"
#include "media/core/LivenessFlag.h"

namespace Avcore {

class CHeatMapCtrl {
  public:
    static constexpr int kPictureBufferSize = 1 << 20;
    static constexpr int kReplySize = 1024;
    static constexpr int kWaitMs = 20000;

    explicit CHeatMapCtrl(const ComponentContext* context);
    CHeatMapCtrl(const CHeatMapCtrl&) = delete;
    CHeatMapCtrl& operator=(const CHeatMapCtrl&) = delete;
    ~CHeatMapCtrl();

    // Page methods. CreateHeatMap waits for the device (the page host's and the older interface's
    // road); CreateHeatMapLater answers once the device's worker is done.
    std::string CreateHeatMap(std::string beginTime, std::string endTime, int type, int channel);
    void CreateHeatMapLater(std::string beginTime, std::string endTime, int type, int channel, int id);
    bool SaveHeatMap(const Foundation::WritePath& filePath);

    // The picture's file name for a span: both times without ' ', ':' and '-', joined by '~'.
    static std::string FileNameOf(const std::string& beginTime, const std::string& endTime);

  private:
    void OnImplComLoaded();
    int LoginHandle() const;
    struct Span {
        std::string beginTime;
        std::string endTime;
        int type = 0;
        int channel = 0;
    };
    struct Grid {
        bool fetched = false;
        std::vector<std::uint8_t> cells;
        int columns = 0;
        int rows = 0;
    };
    // The device's part, on whichever thread the line runs: nothing of this object is touched.
    static Grid FetchHeatMap(Partsdeck::IDeviceLine& line, const Span& span);
    // The device's heat-map object for the channel; 0 when none.
    static std::int64_t MakeDeviceObject(Partsdeck::IDeviceLine& line, int channel);
    static void DestroyDeviceObject(Partsdeck::IDeviceLine& line, std::int64_t object);
    static bool FetchGrid(Partsdeck::IDeviceLine& line, std::int64_t object, const Span& span, Grid& out);
    int SelectedNode() const;
    // The fetched grid over the window's frame, shown and kept; the picture's name or "".
    std::string ShowFetched(int node, const Span& span, Grid& grid);
    bool ComposeOverFrame(int node, std::vector<std::uint8_t>& grid, int columns, int rows);
    std::string ShowHeatMap(const std::string& beginTime, const std::string& endTime);

    ComponentContext context_{};
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> display_;
    Foundation::CSharedPtr<Partsdeck::IPlayerMgrSet> players_;
    Foundation::CSharedPtr<Partsdeck::ICustomerInfoSet> customer_;
    Foundation::CSharedPtr<Partsdeck::IRemoteDeviceMgrSet> devices_;
    Foundation::CSharedPtr<Partsdeck::IDeviceManagerSet> deviceManager_;
    Foundation::CSharedPtr<Partsdeck::ILocalFileSystemSet> files_;
    Foundation::CSharedPtr<Partsdeck::IShapeEleDrawSet> shapes_;
    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint8_t> header_;
    std::vector<std::uint8_t> pixels_;
    int bitsPerPixel_ = 24;
    std::string result_;
    LivenessFlag alive_ = MakeLivenessFlag();
    HostBindings bindings_{context_};
};

}  // namespace Avcore

FOUNDATION_TYPE_NAME(class, Avcore::CHeatMapCtrl);
