#pragma once
// The ground-calibration check map: asks the device whether a channel's ground calibration is
// valid, fetches its ground map (one byte per cell), takes a BMP snapshot of the selected window,
// tints every pixel whose cell is 1 in orange, saves the picture under the live-snapshot folder and
// tells the page its loopback URL ("CalibrateCheck"). All on the component thread.
#include <cstdint>
#include <string>
#include <vector>

#include <json/forwards.h>

#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/ICustomerInfoSet.h"
#include "interfaces/IDeviceManagerSet.h"
#include "interfaces/IHttpSvrSet.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/IPlayerMgrSet.h"
#include "interfaces/IRemoteDeviceMgrSet.h"
#include "media/core/HostBindings.h"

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

    // Page method.
    bool CreateCalibrateCheckMap(int channel);

    const std::string& FileName() const { return fileName_; }

  private:
    void OnImplComLoaded();
    bool FetchGroundMap(int device, int channel, std::vector<uint8_t>& map);
    bool TakeSnapshot(CheckMapPicture& picture);
    bool WritePicture(const CheckMapPicture& picture);
    bool Transmit(int device, const std::string& request, Json::Value& reply);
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
    int mapWidth_ = 0;
    int mapHeight_ = 0;
    HostBindings bindings_{context_};
};

}  // namespace Avcore

FOUNDATION_TYPE_NAME(class, Avcore::CCalibrateCheckMapCtrl);
