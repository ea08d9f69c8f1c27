#pragma once
// Where the radar's sector lies in a window showing its map: the pixel line, the radar point and the
// sector read from the data manager and moved from the map size to the window size. Shared by the
// radar displays that draw the sector.
#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "interfaces/ICustomerInfoSet.h"
#include "interfaces/IRemoteDeviceMgrSet.h"
#include "interfaces/IRemoteFileManagerSet.h"
#include "media/analytics/radar/CRadarDataManager.h"
#include "media/core/PendingStart.h"
#include "media/core/RectHelpers.h"

namespace Avcore {

struct RadarMapView {
    static constexpr int kDefaultRadius = 50;
    static constexpr double kDefaultSectorAngle = 100;

    int defaultRadius = kDefaultRadius;  // the radius without a pixel line or capabilities
    wpPoint lineStart{0, 0};
    wpPoint lineEnd{0, 0};
    wpPoint radar{0, 0};
    double distance = 0;
    float scale = 1.0f;
    int radius = kDefaultRadius;
    double angle = kDefaultSectorAngle;
};

// Reads the pixel line, the radar point (the window's centre when the map has none), the scale and the
// radius for a window of width x height. With `fetchCaps` the capabilities are asked for and give the
// sector angle too; without, the kept ones give the radius and the angle stays. No pixel line, a
// scale of 0 or below, or no capabilities on a fetch: the default radius, angle 100, scale 1.
// How the capabilities are had: asked for now, already kept by a fetch on the device's worker (whose
// result says whether they came), or not at all.
enum class RadarCaps { kNone, kFetch, kKept, kKeptNone };
void ReadRadarMapView(CRadarDataManager* data, int deviceId, int mapWidth, int mapHeight, int width,
                      int height, bool fetchCaps, RadarMapView& view);
void ReadRadarMapView(CRadarDataManager* data, int deviceId, int mapWidth, int mapHeight, int width,
                      int height, RadarCaps caps, RadarMapView& view);

// An activation of a radar editor: the device's map `path` downloaded into `mapFile` (a map that did
// not come is not shown: the file still holds the earlier one), the radar's map parameters and
// capabilities asked, then show(caps). Here, for a caller that waits: false when the map did not come.
bool ShowRadarMapView(CRadarDataManager* data, int deviceId, const char* path, const std::string& mapFile,
                      const std::function<void(RadarCaps)>& show);
// The same answered later: the map comes through the file set's later download (`download` keeps it
// while it waits), then the parameters and capabilities are asked on the device's worker; once back,
// while current() still holds and so does the login, they are kept in `data` and show(caps) runs; the
// page's answer `id` is true then, false otherwise (also when nothing could be queued).
void ShowRadarMapViewLater(const ComponentContext* context,
                           const Foundation::CSharedPtr<Partsdeck::IRemoteDeviceMgrSet>& devices,
                           const Foundation::CSharedPtr<CRadarDataManager>& data, int deviceId,
                           const char* path, const std::string& mapFile,
                           std::unique_ptr<PendingStart>& download,
                           const std::shared_ptr<std::atomic<bool>>& alive, std::function<bool()> current,
                           std::function<void(RadarCaps)> show, int id);

// A radar display's map file, kept in the user's own folder (never in a shared system place); the bare
// name where the customer facts give no folder.
std::string RadarUserMapFile(const Partsdeck::ICustomerInfoSet* customer, const char* fileName);

// Downloads the device's map `path` into `mapFile` through the data manager's file set. False only when
// a download was made and failed: the map file then still holds the earlier map, which must not be
// shown as the device's. Without a file set or a path nothing is downloaded and the answer is true.
bool DownloadRadarMap(CRadarDataManager* data, int deviceId, const char* path, const std::string& mapFile);
// The same on the device's worker through `files`: came(result) on the component thread, while
// `download` (the holder's) keeps the wait; a download still waiting there answers came(false) first.
// Without a later slot the download waits here, as DownloadRadarMap's.
void DownloadRadarMapLater(const Foundation::CSharedPtr<Partsdeck::IRemoteFileManagerSet>& files,
                           int deviceId, const char* path, const std::string& mapFile,
                           std::unique_ptr<PendingStart>& download, std::function<void(bool)> came);

}  // namespace Avcore
