/*
 * Works out how a radar is laid over its map picture and fetches the map and settings needed for
 * that. ReadRadarMapView fills the view from the data manager's values, scaled from map size to
 * window size. ShowRadarMapView downloads, fetches and shows in one blocking run;
 * ShowRadarMapViewLater does the same steps through callbacks and sends its answer at the end. In
 * both, the map file must come before the settings are asked for and the view is shown.
 */
#include "media/analytics/radar/RadarMapView.h"

#include <cmath>

#include "framework/ComponentHelpers.h"
#include "interfaces/DeviceCallLater.h"
#include "media/analytics/radar/RadarGeometry.h"

namespace Avcore {
namespace {

// Touches only radius, angle and scale; the line, distance and radar position already written to
// the view stay.
void UseDefaults(RadarMapView& view) {
    view.radius = view.defaultRadius;
    view.angle = RadarMapView::kDefaultSectorAngle;
    view.scale = 1.0f;
}

bool DownloadMapNow(const Foundation::CSharedPtr<Partsdeck::IRemoteFileManagerSet>& files, int deviceId,
                    const char* path, const std::string& mapFile) {
    // With no file interface or no path there is nothing to fetch, which counts as success so that
    // the view is still shown.
    if (!files || files->DownloadFile.empty() || path == nullptr) {
        return true;
    }
    return files->DownloadFile(deviceId, path, mapFile.c_str());
}

}  // namespace

void ReadRadarMapView(CRadarDataManager* data, int deviceId, int mapWidth, int mapHeight, int width, int height,
                      bool fetchCaps, RadarMapView& view) {
    ReadRadarMapView(data, deviceId, mapWidth, mapHeight, width, height, fetchCaps ? RadarCaps::kFetch : RadarCaps::kNone,
                     view);
}

void ReadRadarMapView(CRadarDataManager* data, int deviceId, int mapWidth, int mapHeight, int width, int height,
                      RadarCaps caps, RadarMapView& view) {
    wpPoint start{0, 0};
    wpPoint end{0, 0};
    wpPoint radar{0, 0};
    double distance = 0;
    bool hasRadar = false;
    if (data != nullptr) {
        data->GetMapDistance(distance);
        data->GetPixelLineStart(start);
        data->GetPixelLineEnd(end);
        hasRadar = data->GetRadarPixelPoint(radar);
    }
    view.distance = distance;
    view.lineStart = ScalePointBetweenSizes(start, mapWidth, mapHeight, width, height);
    view.lineEnd = ScalePointBetweenSizes(end, mapWidth, mapHeight, width, height);
    // Without a stored radar position the radar stands in the middle, at 320, 240 in a window of
    // 640 x 480.
    view.radar = hasRadar ? ScalePointBetweenSizes(radar, mapWidth, mapHeight, width, height)
                          : wpPoint{static_cast<float>(width) * 0.5f, static_cast<float>(height) * 0.5f};
    // All four coordinates at 0 mean that no line was set. A map size of 0 ends here too, since
    // scaling then returns 0, 0.
    const bool hasLine =
        view.lineStart.x != 0 || view.lineStart.y != 0 || view.lineEnd.x != 0 || view.lineEnd.y != 0;
    const float scale = hasLine ? RadarScale(distance, view.lineStart, view.lineEnd) : 0;
    // A distance of 0 gives a scale of 0 and so also leads to the defaults, before the scale can
    // be used as a divisor for the radius.
    if (data == nullptr || !hasLine || !(scale > 0) || !std::isfinite(scale)) {
        UseDefaults(view);
        return;
    }
    if (caps != RadarCaps::kNone) {
        // kFetch asks the device now, kKept relies on capabilities stored earlier, and other
        // values except kNone count as having none and lead to the defaults. With kNone this block
        // is skipped and the view keeps its previous angle.
        const bool had = caps == RadarCaps::kFetch ? data->FetchCaps(deviceId) : caps == RadarCaps::kKept;
        if (!had) {
            UseDefaults(view);
            return;
        }
        int angle = 0;
        data->GetDetectionAngle(angle);
        view.angle = RadarSectorAngle(angle);
    }
    view.scale = scale;
    int range = 0;
    if (data->GetDetectionRange(range)) {
        view.radius = RadarRadius(range, scale);
    }  // without a range the previous radius stays
}

bool ShowRadarMapView(CRadarDataManager* data, int deviceId, const char* path, const std::string& mapFile,
                      const std::function<void(RadarCaps)>& show) {
    if (!DownloadRadarMap(data, deviceId, path, mapFile)) {
        return false;
    }
    if (data != nullptr) {
        // The result is not looked at: if the settings cannot be fetched, the view is still shown
        // with what the data manager holds.
        data->FetchMapPara(deviceId);
    }
    show(RadarCaps::kFetch);
    return true;
}

void ShowRadarMapViewLater(const ComponentContext* context,
                           const Foundation::CSharedPtr<Partsdeck::IRemoteDeviceMgrSet>& devices,
                           const Foundation::CSharedPtr<CRadarDataManager>& data, int deviceId,
                           const char* path, const std::string& mapFile,
                           std::unique_ptr<PendingStart>& download,
                           const std::shared_ptr<std::atomic<bool>>& alive, std::function<bool()> current,
                           std::function<void(RadarCaps)> show, int id) {
    // Second stage, entered only when the map has come. What the callbacks need is captured by
    // value because they may run after this function has returned; context is a plain pointer and
    // must outlive them.
    auto query = [context, devices, data, deviceId, alive, current, show, id] {
        auto run = [](Partsdeck::IDeviceLine& line) { return CRadarDataManager::QueryMapView(line); };
        auto done = [context, data, current, show, id](const CRadarDataManager::Replies& replies,
                                                       bool loginHeld) {
            // A later activation or quit, or the login's end, came meanwhile: this one shows nothing.
            if (!current() || !loginHeld) {
                Foundation::SendLaterAnswer(context, id, false);
                return;
            }
            // The replies are stored before show runs, because show with kKept reads them back
            // from the data manager. If they cannot be kept, the view is still shown and the
            // answer is still true.
            const bool capsKept = data && data->KeepMapView(replies);
            show(capsKept ? RadarCaps::kKept : RadarCaps::kKeptNone);
            Foundation::SendLaterAnswer(context, id, true);
        };
        // If the call cannot be posted, done will not run, so the false answer has to be sent
        // here.
        if (!Partsdeck::PostDeviceCall(devices, deviceId, alive, std::move(run), std::move(done))) {
            Foundation::SendLaterAnswer(context, id, false);
        }
    };
    auto came = [context, current, query, id](bool mapCame) {
        // Checked again here since the download may take long enough for another activation or a
        // quit to come first; the device is then not asked at all.
        if (!mapCame || !current()) {
            Foundation::SendLaterAnswer(context, id, false);
            return;
        }
        query();
    };
    const Foundation::CSharedPtr<Partsdeck::IRemoteFileManagerSet> files =
        data ? data->FileSet() : Foundation::CSharedPtr<Partsdeck::IRemoteFileManagerSet>();
    DownloadRadarMapLater(files, deviceId, path, mapFile, download, std::move(came));
}

std::string RadarUserMapFile(const Partsdeck::ICustomerInfoSet* customer, const char* fileName) {
    std::string folder;
    if (customer != nullptr && !customer->GetUserDirectory.empty()) {
        const char* directory = customer->GetUserDirectory();
        folder = directory != nullptr ? directory : "";
    }
    // A separator is added only where one is missing, so "data/user" and "data/user/" both give
    // "data/user/map.jpg". An empty folder stays empty and leaves the bare file name.
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') {
        folder += '/';
    }
    return folder + fileName;
}

bool DownloadRadarMap(CRadarDataManager* data, int deviceId, const char* path, const std::string& mapFile) {
    return DownloadMapNow(
        data != nullptr ? data->FileSet() : Foundation::CSharedPtr<Partsdeck::IRemoteFileManagerSet>(),
        deviceId, path, mapFile);
}

void DownloadRadarMapLater(const Foundation::CSharedPtr<Partsdeck::IRemoteFileManagerSet>& files,
                           int deviceId, const char* path, const std::string& mapFile,
                           std::unique_ptr<PendingStart>& download, std::function<void(bool)> came) {
    // The caller owns this slot and it holds one download at a time, so an earlier one is
    // cancelled before it is replaced.
    if (download) {
        download->Cancel(0);
    }
    // Without the asynchronous call the download runs right here, and came is called before this
    // function returns, so callers must be ready for that.
    if (!files || files->DownloadFileLater.empty() || path == nullptr) {
        came(DownloadMapNow(files, deviceId, path, mapFile));
        return;
    }
    download = std::make_unique<PendingStart>(
        [came = std::move(came)](int result, const char*) { came(result == 1); });
    if (!files->DownloadFileLater(deviceId, path, mapFile.c_str(), download->Answer())) {
        download->Cancel(0);
    }
}

}  // namespace Avcore
