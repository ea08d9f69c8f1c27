#pragma once
// The radar's configuration as the device reports it over JSON-RPC: the map parameters (pixel line
// and its real length, the radar's place and direction on the map picture), the guard lines and the
// capabilities (range and sector width). Every radar display fetches this one object by type name and
// calls it on the component thread; it draws nothing and holds no thread or lock.
#include <json/json.h>

#include <array>
#include <string>
#include <vector>

#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/IDeviceCall.h"
#include "interfaces/IRemoteDeviceMgrSet.h"
#include "interfaces/IRemoteFileManagerSet.h"
#include "media/analytics/radar/RadarGuardLine.h"
#include "media/core/HostBindings.h"
#include "media/core/RectHelpers.h"

namespace Avcore {

class CRadarDataManager {
  public:
    static constexpr int kRequestSize = 1024;
    static constexpr int kReplySize = 4096;
    static constexpr int kDeviceWaitMs = 4000;

    explicit CRadarDataManager(const ComponentContext* context);
    CRadarDataManager(const CRadarDataManager&) = delete;
    CRadarDataManager& operator=(const CRadarDataManager&) = delete;
    ~CRadarDataManager();

    bool FetchMapPara(int deviceId);
    bool FetchGuardLines(int deviceId);
    bool FetchCaps(int deviceId);

    // The three replies as a device's worker fetches them (every text empty where the call failed),
    // kept here afterwards on the component thread.
    struct Replies {
        std::string mapPara;
        std::string guardLines;
        std::string caps;
    };
    static Replies QueryAll(Partsdeck::IDeviceLine& line);
    // Keeps them as the three fetches do; false for caps that did not parse (a failed caps fetch).
    bool KeepAll(const Replies& replies);
    // What a map view needs: the map parameters and the capabilities (the guard lines are not asked
    // for), kept with the kept guard lines left as they are; false as KeepAll.
    static Replies QueryMapView(Partsdeck::IDeviceLine& line);
    bool KeepMapView(const Replies& replies);
    // The map parameters alone.
    static std::string QueryMapPara(Partsdeck::IDeviceLine& line);
    void KeepMapPara(const std::string& reply);

    bool GetMapDistance(double& distance) const;
    bool GetPixelLineStart(wpPoint& point) const;
    bool GetPixelLineEnd(wpPoint& point) const;
    bool GetRadarPixelPoint(wpPoint& point) const;
    bool GetRadarDirectionAngle(double& angle) const;
    bool GetDetectionRange(int& range) const;
    bool GetDetectionAngle(int& angle) const;
    bool GetGuardLines(std::vector<RadarGuardLine>& lines) const;

    const Foundation::CSharedPtr<Partsdeck::IRemoteFileManagerSet>& FileSet() const { return fileSet_; }
    // Fetches the device-side sets; until then no request is sent.
    void OnImplComLoaded();

    int mapWidth = 0;
    int mapHeight = 0;

  private:
    // Sends `request` and keeps the reply's first table element (or its "params" when `wholeParams`).
    bool Fetch(int deviceId, const char* request, int replyLimit, bool wholeParams, Json::Value& kept);
    // The reply's part that Fetch keeps; false when the reply does not parse.
    static bool KeepReply(const char* reply, bool wholeParams, Json::Value& kept);
    bool PixelLinePoint(Json::ArrayIndex index, wpPoint& point) const;

    ComponentContext context_{};
    HostBindings bindings_{context_};
    Foundation::CSharedPtr<Partsdeck::IRemoteDeviceMgrSet> devices_;
    Foundation::CSharedPtr<Partsdeck::IRemoteFileManagerSet> fileSet_;
    Json::Value mapPara_;
    Json::Value guardLines_;
    Json::Value caps_;
    std::array<char, kRequestSize> request_{};
    std::array<char, kReplySize> reply_{};
};

}  // namespace Avcore

FOUNDATION_TYPE_NAME(class, Avcore::CRadarDataManager);
