#include "media/analytics/radar/CRadarMapClippingBox.h"

#include <cmath>

#include <json/json.h>

#include "framework/CComMethod.h"
#include "framework/ComponentHelpers.h"
#include "framework/MethodRegistry.h"
#include "media/analytics/radar/CRadarMapCalibration.h"
#include "media/analytics/radar/RadarGeometry.h"
#include "media/analytics/radar/RadarMapView.h"
#include "media/core/CPageWorker.h"
#include "media/core/CxImage.h"
#include "media/core/WinEventKey.h"
#include "media/players/CPicturePlayer.h"
#include "media/players/CPicturePlayerCtrl.h"
#include "sdkshelf/panekit/PanekitApi.h"

namespace Avcore {
namespace {

constexpr Panekit::wpColor kBoxColour{0, 255, 0, 1.0f};
constexpr float kLineWidth = 2.0f;
constexpr float kHandleHalf = 3.0f;
constexpr int kResampleMode = 1;

wpPoint PointerOf(const WinEventArgs* event) {
    return wpPoint{static_cast<float>(event->x), static_cast<float>(event->y)};
}

void SetPriorities(int* primary, int primaryValue, int* secondary, int secondaryValue) {
    if (primary != nullptr) {
        *primary = primaryValue;
    }
    if (secondary != nullptr) {
        *secondary = secondaryValue;
    }
}

Json::Value SizeParams(int width, int height) {
    Json::Value params;
    params["Width"] = width;
    params["Height"] = height;
    return params;
}

// The file to send for `source`, converted to JPEG and scaled to the radar's size where it is not
// already so (through `convert`); its size when it was scaled. Touches no holder: it runs on the
// page's worker as well as here.
struct RadarUpload {
    bool ok = false;
    std::string file;
    bool scaled = false;
    int width = 0;
    int height = 0;
};
RadarUpload ConvertForRadar(const std::string& source, const std::string& convert) {
    RadarUpload upload;
    CxImage picture;
    if (source.empty() || !picture.Load(source.c_str(), CXIMAGE_FORMAT_UNKNOWN)) {
        return upload;
    }
    upload.file = source;
    if (picture.GetType() != CXIMAGE_FORMAT_JPG) {
        if (!picture.Save(convert.c_str(), CXIMAGE_FORMAT_JPG)) {
            return upload;
        }
        upload.file = convert;
    }
    if (picture.GetWidth() != CRadarMapClippingBox::kTargetWidth ||
        picture.GetHeight() != CRadarMapClippingBox::kTargetHeight) {
        CxImage scaled;
        if (!picture.Resample(CRadarMapClippingBox::kTargetWidth, CRadarMapClippingBox::kTargetHeight, kResampleMode,
                              &scaled) ||
            !scaled.Save(convert.c_str(), CXIMAGE_FORMAT_JPG)) {
            return upload;
        }
        upload.file = convert;
        upload.scaled = true;
        upload.width = static_cast<int>(scaled.GetWidth());
        upload.height = static_cast<int>(scaled.GetHeight());
    }
    upload.ok = true;
    return upload;
}

// The box's part of the map (or of the pending cut) as the window shows it, cut at 16 : 9 and written
// to `file`. Not clipped only when the cut cannot be written; a map that cannot be read, or a window
// of no size, gives no cut and is no failure. Touches no holder.
struct MapCut {
    bool clipped = true;
    bool saved = false;
    int width = 0;
    int height = 0;
};
MapCut CutMap(const std::string& source, const std::vector<wpPoint>& box, const wpRect& client,
              const std::string& file) {
    MapCut result;
    CxImage picture;
    const float wc = RectWidth(client);
    const float hc = RectHeight(client);
    if (source.empty() || wc <= 0 || hc <= 0 || box.size() < 4 || !picture.Load(source.c_str(), CXIMAGE_FORMAT_UNKNOWN)) {
        return result;
    }
    const float wi = static_cast<float>(picture.GetWidth());
    const float hi = static_cast<float>(picture.GetHeight());
    const int left = static_cast<int>(box[0].x * wi / wc);
    const int top = static_cast<int>(box[0].y * hi / hc);
    const int right = static_cast<int>(box[2].x * wi / wc);
    const int bottom = static_cast<int>((box[2].y / hc) * hi);
    int width = right - left;
    int height = bottom - top;
    CRadarMapClippingBox::AspectFit(width, height);
    CxImage cut;
    if (width <= 0 || height <= 0 || !picture.Crop(left, top, left + width, top + height, &cut)) {
        return result;
    }
    // A cut that cannot be written is no cut: the next steps would read a stale file.
    if (!cut.Save(file.c_str(), CXIMAGE_FORMAT_JPG)) {
        result.clipped = false;
        return result;
    }
    result.saved = true;
    result.width = static_cast<int>(cut.GetWidth());
    result.height = static_cast<int>(cut.GetHeight());
    return result;
}

// The pending cut scaled to the radar's size and written to `file`; false when it cannot be.
bool ScaleCut(const std::string& cut, const std::string& file) {
    CxImage picture;
    CxImage scaled;
    return picture.Load(cut.c_str(), CXIMAGE_FORMAT_UNKNOWN) &&
           picture.Resample(CRadarMapClippingBox::kTargetWidth, CRadarMapClippingBox::kTargetHeight, kResampleMode,
                            &scaled) &&
           scaled.Save(file.c_str(), CXIMAGE_FORMAT_JPG);
}

}  // namespace

CRadarMapClippingBox::CRadarMapClippingBox(const ComponentContext* context) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    using C = CRadarMapClippingBox;
    using Foundation::MakeComMethod;
    bindings_.Connect("ImplComLoaded", fastdelegate::FastDelegate0<>(this, &C::OnImplComLoaded));
    // Page method "ClipRadarMap": cuts the radar map shown to the 16 : 9 box drawn over it and shows the cut; its size is sent as "MapImportSize" and "MapClippingOP"; answered later, once the cut was made and drawn on the page's worker: false when the cut cannot be written or the page's decodes are full.
    bindings_.RegisterMethod("ClipRadarMap", Foundation::kIdInParamsLevel, MakeComMethod(this, &C::ClipRadarMapLater, "id"));
    // Page method "ClipRadarMap" (): the same for a caller that waits (the page host, the older interface).
    bindings_.RegisterMethod("ClipRadarMap", 0, MakeComMethod(this, &C::ClipRadarMap));
    // Page method "CancelRadarMapClipping": drops a pending cut and shows the map again; true.
    bindings_.RegisterMethod("CancelRadarMapClipping", 0, MakeComMethod(this, &C::CancelRadarMapClipping));
    // Page method "ComfirmRadarMapClipping": keeps the pending cut, scaled to 1920 x 1080, as the radar map; answered later, once the cut was scaled on the page's worker: false (the cut stays pending) when it cannot be written or the page's decodes are full.
    bindings_.RegisterMethod("ComfirmRadarMapClipping", Foundation::kIdInParamsLevel,
                             MakeComMethod(this, &C::ComfirmRadarMapClippingLater, "id"));
    // Page method "ComfirmRadarMapClipping" (): the same for a caller that waits (the page host, the older interface).
    bindings_.RegisterMethod("ComfirmRadarMapClipping", 0, MakeComMethod(this, &C::ComfirmRadarMapClipping));
    // Page method "UploadRadarMap": sends the map (or the pending cut) to the radar as its 1920 x 1080 JPEG, converted on the page's worker; answered later, once the radar took it: false when there is no map, the radar refuses it, an earlier upload still waits or the login ended meanwhile.
    bindings_.RegisterMethod("UploadRadarMap", Foundation::kIdInParamsLevel,
                             MakeComMethod(this, &C::UploadRadarMapLater, "id"));
    // Page method "UploadRadarMap" (): the same for a caller that waits (the page host, the older interface).
    bindings_.RegisterMethod("UploadRadarMap", 0, MakeComMethod(this, &C::UploadRadarMap));
}

CRadarMapClippingBox::~CRadarMapClippingBox() {
    alive_->store(false);
    bindings_.Release();
    if (map_) {
        map_->MapActiveSignal.DisconnectDelegate(ActiveHandler());
        map_->MapReadySignal.DisconnectDelegate(ReadyHandler());
    }
    if (active_ && players_ && !players_->DisconnectDraw.empty()) {
        players_->DisconnectDraw(playerId_, DrawHandler());
    }
    if (regionConnected_) {
        Foundation::DisconnectHostSignal(&context_, "videoPlayWinRegionChangeSignal", RegionHandler());
    }
}

Partsdeck::IPlayerMgrSet::DrawHandler CRadarMapClippingBox::DrawHandler() {
    return Partsdeck::IPlayerMgrSet::DrawHandler(this, &CRadarMapClippingBox::OnPlayerDraw);
}
fastdelegate::FastDelegate3<bool, int, int> CRadarMapClippingBox::ActiveHandler() {
    return fastdelegate::FastDelegate3<bool, int, int>(this, &CRadarMapClippingBox::OnMapActive);
}
fastdelegate::FastDelegate1<int> CRadarMapClippingBox::ReadyHandler() {
    return fastdelegate::FastDelegate1<int>(this, &CRadarMapClippingBox::OnMapReady);
}
fastdelegate::FastDelegate2<int, const wpRect&> CRadarMapClippingBox::RegionHandler() {
    return fastdelegate::FastDelegate2<int, const wpRect&>(this, &CRadarMapClippingBox::OnRegionChange);
}

void CRadarMapClippingBox::OnImplComLoaded() {
    map_ = Foundation::QueryInterfaceSetOf<CRadarMapCalibration>(&context_, "");
    display_ = Foundation::QueryInterfaceSetOf<Partsdeck::IMultiNodeDisplayMgrSet>(&context_, "");
    players_ = Foundation::QueryInterfaceSetOf<Partsdeck::IPlayerMgrSet>(&context_, "");
    files_ = Foundation::QueryInterfaceSetOf<Partsdeck::IRemoteFileManagerSet>(&context_, "");
    devices_ = Foundation::QueryInterfaceSetOf<Partsdeck::IRemoteDeviceMgrSet>(&context_, "");
    pictures_ = Foundation::QueryInterfaceSetOf<CPicturePlayerCtrl>(&context_, "");
    data_ = Foundation::QueryInterfaceSetOf<CRadarDataManager>(&context_, "");
    customer_ = Foundation::QueryInterfaceSetOf<Partsdeck::ICustomerInfoSet>(&context_, "");
    pageWorker_ = Foundation::QueryInterfaceSetOf<CPageWorker>(&context_, "");
    if (map_) {
        map_->MapActiveSignal.ConnectDelegate(ActiveHandler());
        map_->MapReadySignal.ConnectDelegate(ReadyHandler());
    }
}

std::vector<wpPoint> CRadarMapClippingBox::Box() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return box_;
}

void CRadarMapClippingBox::SetBox(const std::vector<wpPoint>& box) {
    std::lock_guard<std::mutex> lock(mutex_);
    box_ = box;
}

void CRadarMapClippingBox::SetState(int state) {
    std::lock_guard<std::mutex> lock(mutex_);
    state_ = state;
}

std::string CRadarMapClippingBox::WorkFile(const char* name) const { return RadarUserMapFile(customer_.get(), name); }

std::string CRadarMapClippingBox::MapFile() const { return map_ ? map_->GetMapFilePath() : std::string(); }

wpRect CRadarMapClippingBox::ClientRect() const {
    return display_ && !display_->GetWindowClientRect.empty() ? display_->GetWindowClientRect(window_)
                                                               : wpRect{0, 0, 0, 0};
}

void CRadarMapClippingBox::Redraw() {
    if (pictures_) {
        pictures_->RedrawPictureOfNode(nodeIndex_);
    }
}

void CRadarMapClippingBox::AspectFit(int& width, int& height) {
    const int k = std::min(width / kAspectWidth, height / kAspectHeight);
    width = kAspectWidth * k;
    height = kAspectHeight * k;
}

std::vector<wpPoint> CRadarMapClippingBox::ResetBox(const wpRect& window) {
    const float width = RectWidth(window);
    const float height = RectHeight(window);
    const float cx = width * 0.5f;
    const float cy = height * 0.5f;
    int hw = static_cast<int>(width * 0.25f);
    int hh = kTargetHeight * hw / kTargetWidth;
    AspectFit(hw, hh);
    const float x0 = cx - static_cast<float>(hw);
    const float y0 = cy - static_cast<float>(hh);
    const float x2 = cx + static_cast<float>(hw);
    const float y2 = cy + static_cast<float>(hh);
    return {wpPoint{x0, y0}, wpPoint{x2, y0}, wpPoint{x2, y2}, wpPoint{x0, y2}};
}

// Activation follows the map control: a map shown for pixel-line work starts the box, taking it
// down ends it.

void CRadarMapClippingBox::OnMapActive(bool shown, int deviceId, int window) {
    if (active_) {
        Deactivate();
    }
    if (shown) {
        Activate(deviceId, window);
    }
}

bool CRadarMapClippingBox::Activate(int deviceId, int window) {
    active_ = true;
    window_ = window;
    nodeIndex_ = display_ && !display_->GetNodeIndexOfWindow.empty() ? display_->GetNodeIndexOfWindow(window) : 0;
    playerId_ = players_ && !players_->GetActivePlayer.empty() ? players_->GetActivePlayer(window) : 0;
    deviceId_ = deviceId;
    if (players_ && !players_->ConnectDraw.empty()) {
        players_->ConnectDraw(playerId_, DrawHandler(), nullptr);
    }
    if (display_ && !display_->RegisterWinEventHandler.empty()) {
        display_->RegisterWinEventHandler(WinEventKeyOf(display_.get(), window_), this);
    }
    if (!regionConnected_) {
        regionConnected_ = Foundation::ConnectHostSignal(&context_, "videoPlayWinRegionChangeSignal", RegionHandler());
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        state_ = NoMap;
        drawWindow_ = window_;
    }
    return true;
}

void CRadarMapClippingBox::Deactivate() {
    if (players_ && !players_->DisconnectDraw.empty()) {
        players_->DisconnectDraw(playerId_, DrawHandler());
    }
    if (regionConnected_) {
        Foundation::DisconnectHostSignal(&context_, "videoPlayWinRegionChangeSignal", RegionHandler());
        regionConnected_ = false;
    }
    if (display_ && !display_->UnregisterWinEventHandler.empty()) {
        display_->UnregisterWinEventHandler(WinEventKeyOf(display_.get(), window_), this);
    }
    SetState(NoMap);
    Redraw();
    window_ = 0;
    nodeIndex_ = 0;
    playerId_ = 0;
    deviceId_ = 0;
    active_ = false;
}

void CRadarMapClippingBox::OnMapReady(int value) {
    if (value != 1) {
        return;
    }
    windowRect_ = ClientRect();
    SetBox(ResetBox(windowRect_));
    SetState(Shown);
    cropFile_.clear();
    mapWidth_ = map_ ? map_->mapWidth : 0;
    mapHeight_ = map_ ? map_->mapHeight : 0;
    Redraw();
}

void CRadarMapClippingBox::OnRegionChange(int windowId, const wpRect& rect) {
    if (!active_ || windowId != window_) {
        return;
    }
    const int oldWidth = static_cast<int>(RectWidth(windowRect_));
    const int oldHeight = static_cast<int>(RectHeight(windowRect_));
    const int newWidth = static_cast<int>(RectWidth(rect));
    const int newHeight = static_cast<int>(RectHeight(rect));
    if ((RectWidth(windowRect_) == RectWidth(rect) && RectHeight(windowRect_) == RectHeight(rect)) || oldWidth == 0 ||
        oldHeight == 0 || newWidth == 0 || newHeight == 0) {
        return;
    }
    std::vector<wpPoint> box = Box();
    for (wpPoint& corner : box) {
        corner = ScalePointBetweenSizes(corner, oldWidth, oldHeight, newWidth, newHeight);
    }
    SetBox(box);
    windowRect_ = rect;
}

// Mouse editing.

bool CRadarMapClippingBox::AcceptLButtonDown(int, WinEventArgs* event, int* primary, int* secondary) {
    if (!active_ || state_ != Shown || event == nullptr) {
        return false;
    }
    const wpPoint point = PointerOf(event);
    const std::vector<wpPoint> box = Box();
    selectedCorner_ = FindVertexNear(point, box);
    const wpRect inner{box[0].x, box[0].y, box[2].x, box[2].y};
    const bool onBox = PointNearPolygon(point, box) || PointInRect(inner, point);
    SetPriorities(primary, 4, secondary, onBox ? 5 : 3);
    return true;
}

bool CRadarMapClippingBox::AcceptMouseMove(int, WinEventArgs*, int* primary, int* secondary) {
    if (!active_ || state_ < PressedInside || state_ > Resizing) {
        return false;
    }
    SetPriorities(primary, 4, secondary, 6);
    return true;
}

bool CRadarMapClippingBox::AcceptLButtonUp(int, WinEventArgs*, int* primary, int* secondary) {
    if (!active_ || state_ < Shown || state_ > Resizing) {
        return false;
    }
    SetPriorities(primary, 4, secondary, 6);
    return true;
}

int CRadarMapClippingBox::OnLButtonDown(WinEventArgs* event, int) {
    if (state_ != Shown || event == nullptr) {
        return 1;
    }
    if (selectedCorner_ >= 0) {
        SetState(PressedCorner);
        anchor_ = Box()[static_cast<size_t>((selectedCorner_ + 2) % 4)];
    } else {
        SetState(PressedInside);
        anchor_ = PointerOf(event);
    }
    return 1;
}

void CRadarMapClippingBox::MoveBox(const wpPoint& point, const wpRect& bounds) {
    std::vector<wpPoint> box = Box();
    if (MovePolygonWithinSize(box, anchor_, point, wpPoint{bounds.right, bounds.bottom})) {
        anchor_ = point;
        SetBox(box);
    }
}

// The box from the anchor towards the pointer at 16 : 9, kept inside the bounds. Where the bounds cut
// the fitted box, it is fitted again to what is left, so the box stays 16 : 9 at the window's edge.
void CRadarMapClippingBox::ResizeBox(const wpPoint& point, const wpRect& bounds) {
    const wpPoint a = anchor_;
    int width = static_cast<int>(std::fabs(point.x - a.x));
    int height = static_cast<int>(std::fabs(point.y - a.y));
    AspectFit(width, height);
    const float signX = point.x >= a.x ? 1.0f : -1.0f;
    const float signY = point.y >= a.y ? 1.0f : -1.0f;
    const wpPoint far{a.x + signX * static_cast<float>(width), a.y + signY * static_cast<float>(height)};
    wpRect rect{};
    RectFromCorners(a, far, bounds, rect);
    if (RectWidth(rect) != static_cast<float>(width) || RectHeight(rect) != static_cast<float>(height)) {
        width = static_cast<int>(RectWidth(rect));
        height = static_cast<int>(RectHeight(rect));
        AspectFit(width, height);
        const wpPoint refitted{a.x + signX * static_cast<float>(width), a.y + signY * static_cast<float>(height)};
        RectFromCorners(a, refitted, bounds, rect);
    }
    if (RectWidth(rect) < kMinimumSide || RectHeight(rect) < kMinimumSide) {
        return;
    }
    SetBox({wpPoint{rect.left, rect.top}, wpPoint{rect.right, rect.top}, wpPoint{rect.right, rect.bottom},
            wpPoint{rect.left, rect.bottom}});
}

int CRadarMapClippingBox::OnMouseMove(WinEventArgs* event, int) {
    if (event == nullptr) {
        return 1;
    }
    const wpPoint point = PointerOf(event);
    const bool canDrag = display_ && !display_->SetWindowViewState.empty();
    if (state_ == PressedInside) {
        SetState(Moving);
        if (canDrag) {
            display_->SetWindowViewState(window_, 1);
        }
    }
    if (state_ == Moving) {
        MoveBox(point, event->secondRect);
    } else if (state_ == PressedCorner || state_ == Resizing) {
        if (state_ == PressedCorner) {
            SetState(Resizing);
            if (canDrag) {
                display_->SetWindowViewState(window_, 1);
            }
        }
        ResizeBox(point, event->secondRect);
    }
    Redraw();
    return 1;
}

int CRadarMapClippingBox::OnLButtonUp(WinEventArgs* event, int) {
    if (display_ && !display_->SetWindowViewState.empty()) {
        display_->SetWindowViewState(window_, 0);
    }
    if (event != nullptr) {
        const wpPoint point = PointerOf(event);
        if (state_ == Moving) {
            MoveBox(point, event->secondRect);
        } else if (state_ == PressedCorner || state_ == Resizing) {
            ResizeBox(point, event->secondRect);
        }
    }
    if (state_ >= PressedInside && state_ <= Resizing) {
        SetState(Shown);
    }
    Redraw();
    return 1;
}

bool CRadarMapClippingBox::OnPlayerDraw(int, long, HDC dc) {
    std::vector<wpPoint> box;
    int window = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (state_ <= 1) {
            return true;
        }
        box = box_;
        window = drawWindow_;
    }
    Panekit::IWindowRender* render =
        display_ && !display_->GetWindowRenderer.empty() ? display_->GetWindowRenderer(window, dc) : nullptr;
    if (render == nullptr) {
        return true;
    }
    const wpRect bounds =
        display_->GetWindowCellRect.empty() ? wpRect{0, 0, 0, 0} : display_->GetWindowCellRect(window);
    render->DrawRectangle(dc, &bounds, Panekit::wpPoint{box[0].x, box[0].y}, Panekit::wpPoint{box[2].x, box[2].y}, 0,
                          kLineWidth, kBoxColour);
    for (const wpPoint& corner : box) {
        render->DrawRectangle(dc, &bounds, Panekit::wpPoint{corner.x - kHandleHalf, corner.y - kHandleHalf},
                              Panekit::wpPoint{corner.x + kHandleHalf, corner.y + kHandleHalf}, 0, kLineWidth,
                              kBoxColour);
    }
    return true;
}

// The map picture.

bool CRadarMapClippingBox::ClipRadarMap() {
    const wpRect client = ClientRect();
    const std::string file = WorkFile(kCropFileName);
    const MapCut cut = CutMap(UploadSourceFile(), Box(), client, file);
    if (cut.saved) {
        TakeCut(file, client, cut.width, cut.height, nullptr);
    }
    FireClippingOp();
    return cut.clipped;
}

void CRadarMapClippingBox::ClipRadarMapLater(int id) {
    const wpRect client = ClientRect();
    const std::string file = WorkFile(kCropFileName);
    // The cut is drawn for the window it goes to on the worker too.
    const int node = nodeIndex_;
    CPicturePlayerCtrl::WindowPicture drawn;
    if (pictures_) {
        drawn = pictures_->PrepareWindowPicture(node, pictures_->PlacementOfNode(node));
    }
    auto run = [source = UploadSourceFile(), box = Box(), client, file, drawn] {
        const MapCut cut = CutMap(source, box, client, file);
        if (cut.saved && drawn.image) {
            CPicturePlayerCtrl::DrawWindowPicture(drawn, CPicturePlayer::ToAnsi(file.c_str()));
        }
        return cut;
    };
    auto done = [this, id, node, client, file, drawn](const MapCut& cut) {
        if (cut.saved) {
            // A window changed meanwhile is drawn at its paints.
            TakeCut(file, client, cut.width, cut.height, node == nodeIndex_ ? &drawn : nullptr);
        }
        FireClippingOp();
        Foundation::SendLaterAnswer(&context_, id, cut.clipped);
    };
    if (!PostPageDecode(pageWorker_.get(), alive_, std::move(run), std::move(done))) {
        Foundation::SendLaterAnswer(&context_, id, false);
    }
}

void CRadarMapClippingBox::TakeCut(const std::string& file, const wpRect& client, int width, int height,
                                   const CPicturePlayerCtrl::WindowPicture* drawn) {
    cropFile_ = file;
    SetBox(ResetBox(client));
    windowRect_ = client;
    Redraw();
    if (pictures_ && drawn != nullptr && drawn->image) {
        pictures_->ShowDrawnPicture(cropFile_.c_str(), *drawn);
    } else if (pictures_) {
        pictures_->ShowPicture(nodeIndex_, cropFile_.c_str());
    }
    mapWidth_ = width;
    mapHeight_ = height;
    TakeUploadSize(width, height);
    Foundation::FirePageEvent(&context_, "MapImportSize", SizeParams(mapWidth_, mapHeight_));
}

void CRadarMapClippingBox::FireClippingOp() {
    // Page event "MapClippingOP" {Width, Height}: a clip was asked for; the size of the map as it now stands.
    Foundation::FirePageEvent(&context_, "MapClippingOP", SizeParams(mapWidth_, mapHeight_));
}

bool CRadarMapClippingBox::ComfirmRadarMapClipping() {
    if (cropFile_.empty()) {
        return true;
    }
    const std::string file = WorkFile(kConfirmedFileName);
    if (!ScaleCut(cropFile_, file)) {
        return false;  // the cut stays pending
    }
    KeepScaledCut(file);
    return true;
}

void CRadarMapClippingBox::ComfirmRadarMapClippingLater(int id) {
    if (cropFile_.empty()) {
        Foundation::SendLaterAnswer(&context_, id, true);
        return;
    }
    const std::string file = WorkFile(kConfirmedFileName);
    auto run = [cut = cropFile_, file] { return ScaleCut(cut, file); };
    auto done = [this, id, cut = cropFile_, file](bool scaled) {
        // A cut made again meanwhile is pending still: it is not the one scaled.
        const bool kept = scaled && cut == cropFile_;
        if (kept) {
            KeepScaledCut(file);
        }
        Foundation::SendLaterAnswer(&context_, id, kept);
    };
    if (!PostPageDecode(pageWorker_.get(), alive_, std::move(run), std::move(done))) {
        Foundation::SendLaterAnswer(&context_, id, false);
    }
}

void CRadarMapClippingBox::KeepScaledCut(const std::string& file) {
    cropFile_.clear();
    if (map_) {
        map_->ShowMapFile(file.c_str());
    }
}

bool CRadarMapClippingBox::CancelRadarMapClipping() {
    cropFile_.clear();
    if (map_) {
        const std::string current = map_->GetMapFilePath();  // ShowMapFile replaces the text it reads
        map_->ShowMapFile(current.c_str());
    }
    return true;
}

std::string CRadarMapClippingBox::UploadSourceFile() const { return cropFile_.empty() ? MapFile() : cropFile_; }

void CRadarMapClippingBox::TakeUploadSize(int width, int height) {
    if (data_) {
        data_->mapWidth = width;
        data_->mapHeight = height;
    }
}

bool CRadarMapClippingBox::UploadRadarMap() {
    const RadarUpload upload = ConvertForRadar(UploadSourceFile(), WorkFile(kConvertFileName));
    if (!upload.ok || !files_ || files_->UploadFile.empty()) {
        return false;
    }
    if (upload.scaled) {
        TakeUploadSize(upload.width, upload.height);
    }
    return files_->UploadFile(deviceId_, upload.file.c_str(), kDeviceFolder, kDeviceFileName);
}

void CRadarMapClippingBox::UploadRadarMapLater(int id) {
    const std::string source = UploadSourceFile();
    if ((upload_ && upload_->Waiting()) || source.empty() || !files_ || files_->UploadFileLater.empty()) {
        Foundation::SendLaterAnswer(&context_, id, false);
        return;
    }
    // Waiting from here: a second upload meanwhile would write the file this one converts.
    upload_ = std::make_unique<PendingStart>(
        [this, id](int result, const char*) { Foundation::SendLaterAnswer(&context_, id, result == 1); });
    PendingStart* pending = upload_.get();
    auto run = [source, convert = WorkFile(kConvertFileName)] { return ConvertForRadar(source, convert); };
    auto done = [this, pending](const RadarUpload& upload) {
        if (upload_.get() != pending || !pending->Waiting()) {
            return;
        }
        if (!upload.ok || !files_ || files_->UploadFileLater.empty()) {
            pending->Cancel(0);
            return;
        }
        if (upload.scaled) {
            TakeUploadSize(upload.width, upload.height);
        }
        if (!files_->UploadFileLater(deviceId_, upload.file.c_str(), kDeviceFolder, kDeviceFileName,
                                     pending->Answer())) {
            pending->Cancel(0);
        }
    };
    if (!PostPageDecode(pageWorker_.get(), alive_, std::move(run), std::move(done))) {
        pending->Cancel(0);
    }
}

}  // namespace Avcore
