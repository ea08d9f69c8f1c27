#pragma once
// The ground-calibration check map: asks the device whether a channel's ground calibration is
// valid, fetches its ground map (one byte per cell), takes a BMP snapshot of the selected window,
// tints every pixel whose cell is 1 in orange, saves the picture under the live-snapshot folder and
// tells the page its loopback URL ("CalibrateCheck"). All on the component thread but the device's
// part, which runs on the device's worker for the page's call (answered later).
#include <cstdint>
#include <string>
#include <vector>

#include <json/forwards.h>

#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/ICustomerInfoSet.h"
#include "interfaces/IDeviceCall.h"
#include "interfaces/IDeviceManagerSet.h"
#include "interfaces/IHttpSvrSet.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/IPlayerMgrSet.h"
#include "interfaces/IRemoteDeviceMgrSet.h"
#include "media/core/HostBindings.h"
#include "media/core/LivenessFlag.h"

namespace Avcore {

class CLocalServerCtrl;

// A 24-bit bottom-up BMP held whole: its header and padded pixel rows.
struct CheckMapPicture {
    std::vector<uint8_t> bytes;
    int width = 0;
    int height = 0;
    size_t pixelOffset = 0;
    size_t rowBytes = 0;
};

// Tints the pixels whose ground cell is 1 (cells spread evenly over the picture, rows from the
// top). False when the picture holds no pixels or the map is empty.
bool TintCalibratedCells(CheckMapPicture& picture, const std::vector<uint8_t>& map, int mapWidth, int mapHeight);
// Reads the header of a 24-bit BMP; false when it is not one or its rows do not fit the bytes.
bool ReadCheckMapPicture(std::vector<uint8_t> bytes, CheckMapPicture& picture);

class CCalibrateCheckMapCtrl {
  public:
    explicit CCalibrateCheckMapCtrl(const ComponentContext* context);
    CCalibrateCheckMapCtrl(const CCalibrateCheckMapCtrl&) = delete;
    CCalibrateCheckMapCtrl& operator=(const CCalibrateCheckMapCtrl&) = delete;
    ~CCalibrateCheckMapCtrl();

    // Page method: CreateCalibrateCheckMap waits for the device (the page host's and the older
    // interface's road); CreateCalibrateCheckMapLater answers once the device's worker is done.
    bool CreateCalibrateCheckMap(int channel);
    void CreateCalibrateCheckMapLater(int channel, int id);

    const std::string& FileName() const { return fileName_; }

  private:
    void OnImplComLoaded();
    struct GroundMap {
        bool fetched = false;
        std::vector<uint8_t> cells;
        int width = 0;
        int height = 0;
    };
    // The device's part, on whichever thread the line runs: nothing of this object is touched.
    static GroundMap FetchGroundMap(Partsdeck::IDeviceLine& line, int channel);
    // Before the device is asked: the picture's folder and the window; the device to ask (0: none).
    int Prepare();
    // The fetched map over the window's snapshot, saved and told to the page; false when it cannot be.
    bool ShowFetched(const GroundMap& map);
    bool TakeSnapshot(CheckMapPicture& picture);
    bool WritePicture(const CheckMapPicture& picture);
    int LastLogin() const;

    ComponentContext context_{};
    Foundation::CSharedPtr<Partsdeck::IPlayerMgrSet> players_;
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> display_;
    Foundation::CSharedPtr<Partsdeck::IRemoteDeviceMgrSet> remoteDevices_;
    Foundation::CSharedPtr<Partsdeck::IDeviceManagerSet> devices_;
    Foundation::CSharedPtr<Partsdeck::ICustomerInfoSet> customer_;
    Foundation::CSharedPtr<CLocalServerCtrl> localServer_;
    Foundation::CSharedPtr<Partsdeck::IHttpSvrSet> http_;
    int node_ = 0;
    std::string deviceIdentity_;
    std::string fileName_;
    LivenessFlag alive_ = MakeLivenessFlag();
    HostBindings bindings_{context_};
};

}  // namespace Avcore

FOUNDATION_TYPE_NAME(class, Avcore::CCalibrateCheckMapCtrl);
