#include "media/analytics/radar/CRadarMapCalibration.h"
#include "media/analytics/radar/RadarMapView.h"

#include <cstring>

#include "framework/CComMethod.h"
#include "framework/ComponentHelpers.h"
#include "framework/MethodRegistry.h"
#include "media/core/CxImage.h"
#include "media/players/CPicturePlayer.h"

namespace Avcore {
namespace {

bool IsUsablePath(const char* path) {
    if (path == nullptr || path[0] == '\0') {
        return false;
    }
    return std::strlen(path) <= CRadarMapCalibration::kMaxPathLength;
}

}  // namespace

CRadarMapCalibration::CRadarMapCalibration(const ComponentContext* context) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    refreshHandler_.bind(this, &CRadarMapCalibration::OnRefresh);
    bindings_.Connect("ImplComLoaded",
                      fastdelegate::FastDelegate0<>(this, &CRadarMapCalibration::OnImplComLoaded));
    using C = CRadarMapCalibration;
    using Foundation::MakeComMethod;
    // Page method "ActiveRadarMapCalibration": downloads the device's map path and shows it in window nodeIndex for calibration (with the scale line when activePixelLine); its size sent as "MapImportSize"; answered later, once the map came: false for a bad path or a failed download, and when a quit, another activation, a map loaded or the login's end came meanwhile (the map is then not shown).
    bindings_.RegisterMethod("ActiveRadarMapCalibration", Foundation::kIdInParamsLevel,
                             MakeComMethod(this, &C::ActiveRadarMapCalibrationLater, "deviceID", "nodeIndex", "path",
                                           "activePixelLine", "id"));
    // Page method "ActiveRadarMapCalibration" (deviceID, nodeIndex, path, activePixelLine): the same for a caller that waits (the page host, the older interface).
    bindings_.RegisterMethod(
        "ActiveRadarMapCalibration", 0,
        MakeComMethod(this, &C::ActiveRadarMapCalibration, "deviceID", "nodeIndex", "path", "activePixelLine"));
    // Page method "QuitRadarMapCalibration": the map leaves the window; true.
    bindings_.RegisterMethod("QuitRadarMapCalibration", 0, MakeComMethod(this, &C::QuitRadarMapCalibration));
    // Page method "LoadRadarMap" (path, id): shows the map file path on this computer in the calibration
    // window, its size sent as "MapImportSize"; answered later, once the map was read and decoded on the
    // page's worker: true, or false, with nothing sent, for a bad path, one outside the page folders, a map
    // that cannot be decoded or while 4 of the page's decodes wait.
    bindings_.RegisterMethod("LoadRadarMap", Foundation::kIdInParamsLevel,
                             MakeComMethod(this, &C::LoadRadarMapLater, "path", "id"));
    // Page method "LoadRadarMap" (path): the same for a caller that waits (the page host, the older
    // interface).
    bindings_.RegisterMethod("LoadRadarMap", 0, MakeComMethod(this, &C::LoadRadarMap, "path"));
}

CRadarMapCalibration::~CRadarMapCalibration() {
    alive_->store(false);
    bindings_.Release();
    KillRefreshTimer();
}

void CRadarMapCalibration::OnImplComLoaded() {
    display_ = Foundation::QueryInterfaceSetOf<Partsdeck::IMultiNodeDisplayMgrSet>(&context_, "");
    files_ = Foundation::QueryInterfaceSetOf<Partsdeck::IRemoteFileManagerSet>(&context_, "");
    pictures_ = Foundation::QueryInterfaceSetOf<CPicturePlayerCtrl>(&context_, "");
    data_ = Foundation::QueryInterfaceSetOf<CRadarDataManager>(&context_, "");
    images_ = Foundation::QueryInterfaceSetOf<Partsdeck::ICXImageSet>(&context_, "");
    timers_ = Foundation::QueryInterfaceSetOf<Partsdeck::ITimerSet>(&context_, "");
    customer_ = Foundation::QueryInterfaceSetOf<Partsdeck::ICustomerInfoSet>(&context_, "");
    pageWorker_ = Foundation::QueryInterfaceSetOf<CPageWorker>(&context_, "");
    mapFile_ = UserMapFile();
}

std::string CRadarMapCalibration::UserMapFile() const {
    return RadarUserMapFile(customer_.get(), kMapFileName);
}

bool CRadarMapCalibration::PrepareActivation(unsigned int deviceId, int nodeIndex, const char* path) {
    ++generation_;
    if (!IsUsablePath(path)) {
        return false;
    }
    if (active_) {
        QuitRadarMapCalibration();
    }
    window_ = display_ && !display_->GetWindowId.empty() ? display_->GetWindowId(nodeIndex, 0) : 0;
    nodeIndex_ = nodeIndex;
    deviceId_ = static_cast<int>(deviceId);
    mapFile_ = UserMapFile();
    return true;
}

bool CRadarMapCalibration::ActiveRadarMapCalibration(unsigned int deviceId, int nodeIndex, const char* path,
                                                     LooseBool activePixelLine) {
    if (!PrepareActivation(deviceId, nodeIndex, path)) {
        return false;
    }
    if (!files_ || files_->DownloadFile.empty() || !files_->DownloadFile(deviceId_, path, mapFile_.c_str())) {
        return false;
    }
    ShowDownloaded(activePixelLine.value);
    return true;
}

void CRadarMapCalibration::ActiveRadarMapCalibrationLater(unsigned int deviceId, int nodeIndex,
                                                          const char* path, LooseBool activePixelLine,
                                                          int id) {
    if (!PrepareActivation(deviceId, nodeIndex, path) || !files_ ||
        (files_->DownloadFileLater.empty() && files_->DownloadFile.empty())) {
        if (download_) {
            download_->Cancel(0);
        }
        Foundation::SendLaterAnswer(&context_, id, false);
        return;
    }
    const std::uint64_t generation = generation_;
    const bool pixelLine = activePixelLine.value;
    DownloadRadarMapLater(files_, deviceId_, path, mapFile_, download_,
                          [this, generation, pixelLine, id](bool came) {
                              const bool current = came && generation == generation_;
                              if (current) {
                                  ShowDownloaded(pixelLine);
                              }
                              Foundation::SendLaterAnswer(&context_, id, current);
                          });
}

void CRadarMapCalibration::ShowDownloaded(bool activePixelLine) {
    active_ = true;
    DecodeAndReportSize();
    const bool shown = pictures_ && pictures_->ShowPicture(nodeIndex_, mapFile_.c_str());
    if (activePixelLine) {
        MapActiveSignal.Emit(true, deviceId_, window_);
        MapReadySignal.Emit(1);
    }
    if (shown && timers_ && !timers_->AddTimer.empty()) {
        refreshTimer_ = timers_->AddTimer(kRefreshMs, &refreshHandler_);
    }
}

bool CRadarMapCalibration::QuitRadarMapCalibration() {
    ++generation_;  // an activation still waiting on its map shows nothing
    KillRefreshTimer();
    MapActiveSignal.Emit(false, deviceId_, window_);
    if (pictures_) {
        pictures_->HidePicture(nodeIndex_);
        pictures_->RedrawPictureOfNode(nodeIndex_);
    }
    nodeIndex_ = 0;
    window_ = 0;
    deviceId_ = 0;
    active_ = false;
    return true;
}

bool CRadarMapCalibration::LoadRadarMap(const Foundation::ReadPath& path) {
    // Refused before anything is shown or sent: a picture outside the page folders stays unread,
    // and a map that cannot be decoded is not shown.
    return path && ShowMapFile(path.c_str());
}

void CRadarMapCalibration::LoadRadarMapLater(const Foundation::ReadPath& path, int id) {
    if (!path || !IsUsablePath(path.c_str()) || !images_ || images_->DecodeImageFile.empty()) {
        Foundation::SendLaterAnswer(&context_, id, false);
        return;
    }
    // The map is decoded for its size, and drawn for the window it goes to, on the page's worker.
    const int node = nodeIndex_;
    CPicturePlayerCtrl::WindowPicture drawn;
    if (pictures_) {
        drawn = pictures_->PrepareWindowPicture(node, pictures_->PlacementOfNode(node));
    }
    struct Decoded {
        bool read = false;
        int width = 0;
        int height = 0;
    };
    auto run = [file = path.Path(), drawn] {
        Decoded decoded;
        CxImage image;
        if (!image.Load(file.c_str(), 0)) {
            return decoded;
        }
        decoded = Decoded{true, static_cast<int>(image.GetWidth()), static_cast<int>(image.GetHeight())};
        CPicturePlayerCtrl::DrawWindowPicture(drawn, CPicturePlayer::ToAnsi(file.c_str()));
        return decoded;
    };
    auto done = [this, id, node, drawn, file = path.Path()](const Decoded& decoded) {
        // A map shown meanwhile in another window is drawn there at its paints.
        const bool sameWindow = node == nodeIndex_;
        Foundation::SendLaterAnswer(
            &context_, id,
            decoded.read &&
                ShowDecodedMap(file.c_str(), decoded.width, decoded.height, sameWindow ? &drawn : nullptr));
    };
    if (!PostPageDecode(pageWorker_.get(), alive_, std::move(run), std::move(done))) {
        Foundation::SendLaterAnswer(&context_, id, false);
    }
}

bool CRadarMapCalibration::ShowMapFile(const char* path) {
    int width = 0;
    int height = 0;
    return IsUsablePath(path) && DecodeSize(path, width, height) &&
           ShowDecodedMap(path, width, height, nullptr);
}

bool CRadarMapCalibration::ShowDecodedMap(const char* path, int width, int height,
                                          const CPicturePlayerCtrl::WindowPicture* drawn) {
    ++generation_;  // the map shown here stays: an activation still waiting on its map shows nothing
    if (active_) {
        KillRefreshTimer();
        MapActiveSignal.Emit(false, deviceId_, window_);
        if (pictures_) {
            pictures_->HidePicture(nodeIndex_);
            pictures_->RedrawPictureOfNode(0);
        }
    }
    active_ = true;
    mapFile_ = path;
    ReportSize(width, height);
    if (pictures_ && drawn != nullptr && drawn->image) {
        pictures_->ShowDrawnPicture(mapFile_.c_str(), *drawn);
    } else if (pictures_) {
        pictures_->ShowPicture(nodeIndex_, mapFile_.c_str());
    }
    MapActiveSignal.Emit(true, deviceId_, window_);
    MapReadySignal.Emit(1);
    return true;
}

// A downloaded map's size is told also when it cannot be decoded (as 0 x 0).
void CRadarMapCalibration::DecodeAndReportSize() {
    int width = 0;
    int height = 0;
    DecodeSize(mapFile_.c_str(), width, height);
    ReportSize(width, height);
}

bool CRadarMapCalibration::DecodeSize(const char* path, int& width, int& height) {
    CxImage image;
    if (!images_ || images_->DecodeImageFile.empty() || !images_->DecodeImageFile(&image, path, 0)) {
        return false;
    }
    width = image.GetWidth();
    height = image.GetHeight();
    return true;
}

void CRadarMapCalibration::ReportSize(int width, int height) {
    mapWidth = width;
    mapHeight = height;
    if (data_) {
        data_->mapWidth = mapWidth;
        data_->mapHeight = mapHeight;
    }
    Json::Value params;
    params["Width"] = mapWidth;
    params["Height"] = mapHeight;
    // Page event "MapImportSize" {Width, Height}: the size of the loaded radar map, in pixels.
    Foundation::FirePageEvent(&context_, "MapImportSize", params);
}

void CRadarMapCalibration::KillRefreshTimer() {
    if (refreshTimer_ != 0 && timers_ && !timers_->KillTimer.empty()) {
        timers_->KillTimer(refreshTimer_);
    }
    refreshTimer_ = 0;
}

int CRadarMapCalibration::OnRefresh(uint64_t) {
    if (pictures_) {
        pictures_->RedrawPictureOfNode(nodeIndex_);
    }
    return 1;
}

}  // namespace Avcore
