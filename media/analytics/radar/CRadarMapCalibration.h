#pragma once
// The radar map picture in a video window: downloaded from the device into the user's own folder (or a
// local file the page names), shown through the picture player, its size reported to the page and the
// data manager, repainted every 500 ms while a device activation lasts. The other radar controls
// follow it through its two signals. Everything runs on the component thread but a page's map's decode,
// which runs on the page's worker, and the download, on the device's worker, which answers the page later.
#include <cstdint>
#include <memory>
#include <string>

#include "framework/CSignal.h"
#include "framework/ComponentContext.h"
#include "framework/LocalPath.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/ICXImageSet.h"
#include "interfaces/ICustomerInfoSet.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/IRemoteFileManagerSet.h"
#include "interfaces/ITimerSet.h"
#include "media/analytics/radar/CRadarDataManager.h"
#include "media/analytics/radar/LooseBool.h"
#include "media/core/CPageWorker.h"
#include "media/core/HostBindings.h"
#include "media/core/LivenessFlag.h"
#include "media/core/PendingStart.h"
#include "media/players/CPicturePlayerCtrl.h"

namespace Avcore {

class CRadarMapCalibration {
  public:
    static constexpr size_t kMaxPathLength = 256;
    static constexpr uint64_t kRefreshMs = 500;
    static constexpr const char* kMapFileName = "RadarMap.jpg";

    explicit CRadarMapCalibration(const ComponentContext* context);
    CRadarMapCalibration(const CRadarMapCalibration&) = delete;
    CRadarMapCalibration& operator=(const CRadarMapCalibration&) = delete;
    ~CRadarMapCalibration();

    // Page methods.
    bool ActiveRadarMapCalibration(unsigned int deviceId, int nodeIndex, const char* path, LooseBool activePixelLine);
    void ActiveRadarMapCalibrationLater(unsigned int deviceId, int nodeIndex, const char* path,
                                        LooseBool activePixelLine, int id);
    bool QuitRadarMapCalibration();
    bool LoadRadarMap(const Foundation::ReadPath& path);
    void LoadRadarMapLater(const Foundation::ReadPath& path, int id);
    // Shows a map file the system chose (the clipping's cut, the map shown again); false, with
    // nothing changed or sent, for a map that cannot be decoded.
    bool ShowMapFile(const char* path);

    const std::string& GetMapFilePath() const { return mapFile_; }
    bool IsActive() const { return active_; }
    uint64_t RefreshTimer() const { return refreshTimer_; }

    // (shown, device ID, window): a map for pixel-line work is shown or taken down.
    Foundation::CSignal3<bool, int, int> MapActiveSignal;
    // 1 once such a map is shown.
    Foundation::CSignal1<int> MapReadySignal;

    int mapWidth = 0;
    int mapHeight = 0;

  private:
    void OnImplComLoaded();
    // The earlier map goes and the new one's window and device are taken; false for a bad path.
    bool PrepareActivation(unsigned int deviceId, int nodeIndex, const char* path);
    // The downloaded map shown, after the download came.
    void ShowDownloaded(bool activePixelLine);
    void DecodeAndReportSize();
    // Shows the map of that size, painted from `drawn` when given (drawn for its window already).
    bool ShowDecodedMap(const char* path, int width, int height,
                        const CPicturePlayerCtrl::WindowPicture* drawn);
    // The size of the decoded map file; false when it cannot be decoded.
    bool DecodeSize(const char* path, int& width, int& height);
    void ReportSize(int width, int height);
    void KillRefreshTimer();
    int OnRefresh(uint64_t timerId);
    std::string UserMapFile() const;

    ComponentContext context_{};
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> display_;
    Foundation::CSharedPtr<Partsdeck::IRemoteFileManagerSet> files_;
    Foundation::CSharedPtr<CPicturePlayerCtrl> pictures_;
    Foundation::CSharedPtr<CRadarDataManager> data_;
    Foundation::CSharedPtr<Partsdeck::ICXImageSet> images_;
    Foundation::CSharedPtr<Partsdeck::ITimerSet> timers_;
    Foundation::CSharedPtr<Partsdeck::ICustomerInfoSet> customer_;
    Foundation::CSharedPtr<CPageWorker> pageWorker_;
    LivenessFlag alive_ = MakeLivenessFlag();
    Partsdeck::ITimerSet::Handler refreshHandler_;
    bool active_ = false;
    std::string mapFile_;
    uint64_t refreshTimer_ = 0;
    int window_ = 0;
    int nodeIndex_ = 0;
    int deviceId_ = 0;
    // An activation whose map is on its way, by the activation it belongs to: a quit or a later
    // activation makes it show nothing.
    std::unique_ptr<PendingStart> download_;
    std::uint64_t generation_ = 0;
    HostBindings bindings_{context_};
};

}  // namespace Avcore

FOUNDATION_TYPE_NAME(class, Avcore::CRadarMapCalibration);
