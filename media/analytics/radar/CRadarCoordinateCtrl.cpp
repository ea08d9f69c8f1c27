/*
 * Shows a radar's map in a video window and lets the mouse move the radar point and turn its
 * sector. Each activation ends in Show, which connects the draw callback and the window events;
 * the Accept methods then decide which mouse events count, and the On methods edit the sector that
 * OnPlayerDraw paints. Releasing the button reports the result to the page. A change of radar,
 * radius, angle or direction needs UpdateEdges afterwards, except in a drag, which places the
 * edges itself. mutex_ is not recursive, so helpers that lock it are called with it free.
 */
#include "media/analytics/radar/CRadarCoordinateCtrl.h"

#include <cmath>
#include <cstdio>

#include "framework/CComMethod.h"
#include "framework/ComponentHelpers.h"
#include "framework/JsonText.h"
#include "framework/MethodRegistry.h"
#include "media/analytics/radar/RadarGeometry.h"
#include "media/analytics/radar/RadarMapView.h"
#include "media/core/CxImage.h"
#include "media/core/WinEventKey.h"
#include "media/players/CPicturePlayerCtrl.h"
#include "sdkshelf/panekit/PanekitApi.h"

namespace Avcore {
namespace {

constexpr float kPi = 3.1415927f;
constexpr float kHalfPi = 1.5707964f;
constexpr float kTwoPi = 6.2831855f;
constexpr Panekit::wpColor kSectorColor{255, 255, 0, 1.0f};
constexpr Panekit::wpColor kGreen{0, 255, 0, 1.0f};
constexpr Panekit::wpColor kRed{255, 0, 0, 1.0f};
constexpr int kSectorLineWidth = 2;
constexpr float kMarkerHalfSize = 4;
constexpr int kRemovedAfterDraw = 32;

Panekit::wpPoint ToPanekit(const wpPoint& point) {
    return Panekit::wpPoint{point.x, point.y};
}

// The angle in radians from the radar to the point, by the quadrant rules of the direction helper.
float AngleTowards(const wpPoint& point, const wpPoint& radar) {
    // The cut to whole pixels lets the zero test catch every case that would divide by zero below:
    // an offset of 0.6 counts as straight up or down, and a point on the radar itself gives 90
    // degrees.
    const int dx = static_cast<int>(point.x - radar.x);
    const int dy = static_cast<int>(point.y - radar.y);
    if (dx == 0) {
        return dy < 0 ? kTwoPi - kHalfPi : kHalfPi;
    }
    // The arctangent of the absolute slope lies between 0 and 90 degrees and is then moved into
    // its quadrant: offset (10, -10) gives 360 - 45 = 315, (-10, 10) gives 180 - 45 = 135 and
    // (-10, -10) gives 45 + 180 = 225.
    float a = std::atan(std::fabs(static_cast<float>(dy) / static_cast<float>(dx)));
    if (dx > 0 && dy < 0) {
        a = kTwoPi - a;
    } else if (dx < 0) {
        a = dy < 0 ? a + kPi : kPi - a;
    }
    return a;
}

// Places a point at the given angle and distance: around a radar at (100, 100) with radius 50, 90
// degrees gives (100, 150). Cosine and sine repeat, so angles below 0 or above a full turn need no
// wrapping.
wpPoint OnCircle(float radians, int radius, const wpPoint& radar) {
    return wpPoint{std::cos(radians) * static_cast<float>(radius) + radar.x,
                   std::sin(radians) * static_cast<float>(radius) + radar.y};
}

// A missing key reads as JSON null, which converts to 0, and a text is not convertible, so both
// give 0 instead of an exception.
int IntegerOf(const Json::Value& value) {
    return value.isConvertibleTo(Json::intValue) ? value.asInt() : 0;
}

}  // namespace

CRadarCoordinateCtrl::CRadarCoordinateCtrl(const ComponentContext* context) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    using C = CRadarCoordinateCtrl;
    using Foundation::MakeComMethod;
    bindings_.Connect("ImplComLoaded", fastdelegate::FastDelegate0<>(this, &C::OnImplComLoaded));
    bindings_.Connect("videoPlayWinRegionChangeSignal",
                      fastdelegate::FastDelegate2<int, const wpRect&>(this, &C::OnRegionChange));
    // Page method "ActiveRadarCoordinate": shows the radar map path of deviceID in window nodeIndex, with the
    // radar's place and field of view to set by mouse; each change sent as "RadarCoordinate" and
    // "RadarAngle"; answered later, once the radar's map parameters and capabilities came back from the
    // device: true, false when the map cannot be downloaded (the window left as it was) or when the login
    // ended or a later activation or quit came while the device was asked.
    bindings_.RegisterMethod(
        "ActiveRadarCoordinate", Foundation::kIdInParamsLevel,
        MakeComMethod(this, &C::ActiveRadarCoordinateLater, "nodeIndex", "deviceID", "path", "id"));
    // Page method "ActiveRadarCoordinate" (nodeIndex, deviceID, path): the same for a caller that waits (the
    // page host, the older interface).
    bindings_.RegisterMethod("ActiveRadarCoordinate", 0,
                             MakeComMethod(this, &C::ActiveRadarCoordinate, "nodeIndex", "deviceID", "path"));
    // Page method "SetRadarAlarmPtInfo": the alarm points (a JSON list of {"Distance", "Angle"}, in
    // hundredths) drawn on the radar map; false when it is not JSON.
    bindings_.RegisterMethod("SetRadarAlarmPtInfo", 0, MakeComMethod(this, &C::SetRadarAlarmPtInfo, "data"));
    // Page method "QuitRadarCoordinate": the radar map and its tools leave the window; true.
    bindings_.RegisterMethod("QuitRadarCoordinate", 0, MakeComMethod(this, &C::QuitRadarCoordinate));
    // Page method "NotifyRadarCoordinateData": sends the radar's place and direction now as
    // "RadarCoordinate"; false without a map.
    bindings_.RegisterMethod("NotifyRadarCoordinateData", 0,
                             MakeComMethod(this, &C::NotifyRadarCoordinateData));
    // Page method "SetRadarDirectionAngle": the radar's direction on the map (degrees); true.
    bindings_.RegisterMethod("SetRadarDirectionAngle", 0, MakeComMethod(this, &C::SetRadarDirectionAngle, "angle"));
}

CRadarCoordinateCtrl::~CRadarCoordinateCtrl() {
    // Clearing the flag first tells an activation still waiting on the device that this object is
    // going, as its callbacks hold a bare this. The bindings go next, so that no page method or
    // signal arrives while the map is taken down.
    alive_->store(false);
    bindings_.Release();
    if (active_) {
        QuitRadarCoordinate();
    }
}

void CRadarCoordinateCtrl::OnImplComLoaded() {
    display_ = Foundation::QueryInterfaceSetOf<Partsdeck::IMultiNodeDisplayMgrSet>(&context_, "");
    players_ = Foundation::QueryInterfaceSetOf<Partsdeck::IPlayerMgrSet>(&context_, "");
    pictures_ = Foundation::QueryInterfaceSetOf<CPicturePlayerCtrl>(&context_, "");
    data_ = Foundation::QueryInterfaceSetOf<CRadarDataManager>(&context_, "");
    images_ = Foundation::QueryInterfaceSetOf<Partsdeck::ICXImageSet>(&context_, "");
    customer_ = Foundation::QueryInterfaceSetOf<Partsdeck::ICustomerInfoSet>(&context_, "");
    devices_ = Foundation::QueryInterfaceSetOf<Partsdeck::IRemoteDeviceMgrSet>(&context_, "");
}

Partsdeck::IPlayerMgrSet::DrawHandler CRadarCoordinateCtrl::DrawHandler() {
    return Partsdeck::IPlayerMgrSet::DrawHandler(this, &CRadarCoordinateCtrl::OnPlayerDraw);
}

std::string CRadarCoordinateCtrl::UserMapFile() const { return RadarUserMapFile(customer_.get(), kMapFileName); }

CRadarCoordinateCtrl::Sector CRadarCoordinateCtrl::SectorCopy() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return sector_;
}

std::vector<RadarAlarmPoint> CRadarCoordinateCtrl::AlarmPoints() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return points_;
}

bool CRadarCoordinateCtrl::ActiveRadarCoordinate(int nodeIndex, unsigned int deviceId, const char* path) {
    // The new generation makes an activation still waiting give up. The callback below captures by
    // reference, so it has to run before ShowRadarMapView returns.
    ++generation_;
    const std::string mapFile = UserMapFile();
    return ShowRadarMapView(data_.get(), static_cast<int>(deviceId), path, mapFile,
                            [&](RadarCaps caps) { Show(nodeIndex, deviceId, mapFile, caps); });
}

void CRadarCoordinateCtrl::ActiveRadarCoordinateLater(int nodeIndex, unsigned int deviceId, const char* path,
                                                      int id) {
    // The number is copied into current, which turns false once another activation or a quit
    // raises generation_. If this one is 5, a quit makes the member 6 and the late reply no longer
    // counts as current.
    const std::uint64_t generation = ++generation_;
    const std::string mapFile = UserMapFile();
    auto current = [this, generation] { return generation == generation_; };
    auto show = [this, nodeIndex, deviceId, mapFile](RadarCaps caps) {
        Show(nodeIndex, deviceId, mapFile, caps);
    };
    ShowRadarMapViewLater(&context_, devices_, data_, static_cast<int>(deviceId), path, mapFile, mapDownload_,
                          alive_, current, show, id);
}

void CRadarCoordinateCtrl::Show(int nodeIndex, unsigned int deviceId, const std::string& mapFile,
                                RadarCaps caps) {
    // This must precede the assignments below: the quit unregisters by nodeIndex_, window_ and
    // playerId_, which still name the old window here.
    if (active_) {
        QuitRadarCoordinate();
    }
    mapFile_ = mapFile;
    if (display_ && !display_->SetAllVideoDisplayRadio.empty()) {
        display_->SetAllVideoDisplayRadio(2, 16, 9);
    }
    deviceId_ = deviceId;
    nodeIndex_ = nodeIndex;
    window_ = display_ && !display_->GetWindowId.empty() ? display_->GetWindowId(nodeIndex, 0) : -1;
    windowRect_ = display_ && !display_->GetWindowDisplayRect.empty() ? display_->GetWindowDisplayRect(window_)
                                                                       : wpRect{0, 0, 0, 0};
    const int width = static_cast<int>(RectWidth(windowRect_));
    const int height = static_cast<int>(RectHeight(windowRect_));

    CxImage image;
    const bool decoded =
        images_ && !images_->DecodeImageFile.empty() && images_->DecodeImageFile(&image, mapFile_.c_str(), 0);
    // Zero sizes mark a map that could not be decoded; NotifyRadarCoordinateData and
    // SetRadarDirectionAngle then do nothing, though the picture is still asked for.
    mapWidth_ = decoded ? image.GetWidth() : 0;
    mapHeight_ = decoded ? image.GetHeight() : 0;
    if (pictures_) {
        pictures_->ShowPicture(nodeIndex_, mapFile_.c_str());
    }
    ReadMapGeometry(width, height, caps);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // 270 stays when the device gave no direction, because GetRadarDirectionAngle leaves its
        // argument alone on failure. By the quadrant rules above, that angle points to smaller y,
        // towards the top of the window.
        sector_.direction = 270;
        if (data_) {
            data_->GetRadarDirectionAngle(sector_.direction);
        }
    }
    UpdateEdges();
    // QuitRadarCoordinate leaves the drag state as it is, so a drag cut short by a quit would
    // otherwise carry over to the new map.
    dragState_ = Idle;
    playerId_ = players_ && !players_->GetActivePlayer.empty() ? players_->GetActivePlayer(window_) : 0;
    if (players_ && !players_->ConnectDraw.empty()) {
        players_->ConnectDraw(playerId_, DrawHandler(), nullptr);
    }
    if (display_ && !display_->RegisterWinEventHandler.empty()) {
        display_->RegisterWinEventHandler(WinEventKeyOf(display_.get(), window_), this);
    }
    // Set last, since the mouse tests and OnRegionChange ignore events until it is true, and by
    // now the state they read is complete.
    active_ = true;
    Redraw();
}

void CRadarCoordinateCtrl::ReadMapGeometry(int width, int height, RadarCaps caps) {
    RadarMapView view;
    {
        // The current radius, angle and scale go in as starting values, so one that
        // ReadRadarMapView does not set stays as it was. The lock is dropped during that call and
        // taken again to store the sector.
        std::lock_guard<std::mutex> lock(mutex_);
        view.radius = sector_.radius;
        view.angle = sector_.angle;
    }
    view.scale = scale_;
    ReadRadarMapView(data_.get(), static_cast<int>(deviceId_), mapWidth_, mapHeight_, width, height, caps,
                     view);
    lineStart_ = view.lineStart;
    lineEnd_ = view.lineEnd;
    mapDistance_ = view.distance;
    scale_ = view.scale;
    std::lock_guard<std::mutex> lock(mutex_);
    sector_.radar = view.radar;
    sector_.radius = view.radius;
    sector_.angle = view.angle;
}

// The drawn sector, the hit tests and the base direction of the alarm points all work from the
// start and end points, not from direction, so a new direction shows no effect until this has run.
// It takes the lock itself.
void CRadarCoordinateCtrl::UpdateEdges() {
    std::lock_guard<std::mutex> lock(mutex_);
    sector_.start = RadarSectorStartPoint(sector_.radius, sector_.direction, sector_.angle, sector_.radar);
    sector_.end = RadarSectorEndPoint(sector_.radius, sector_.direction, sector_.angle, sector_.radar);
}

bool CRadarCoordinateCtrl::QuitRadarCoordinate() {
    ++generation_;  // an activation still waiting on the device shows nothing
    if (pictures_) {
        pictures_->HidePicture(nodeIndex_);
        pictures_->RedrawPictureOfNode(nodeIndex_);
    }
    if (players_ && !players_->DisconnectDraw.empty()) {
        // The player id stored by Show is used instead of asking for the active player again,
        // which may have changed since; the handler must come off the player it was connected to.
        players_->DisconnectDraw(playerId_, DrawHandler());
    }
    if (display_ && !display_->UnregisterWinEventHandler.empty()) {
        display_->UnregisterWinEventHandler(WinEventKeyOf(display_.get(), window_), this);
    }
    active_ = false;
    return true;
}

bool CRadarCoordinateCtrl::SetRadarAlarmPtInfo(const char* data) {
    Json::Value root;
    // Text that does not parse leaves the old points in place. Valid JSON that is no list, such as
    // {}, skips the loop and so clears them, with the answer true.
    if (data == nullptr || !Foundation::ParseJson(data, root)) {
        return false;
    }
    std::vector<RadarAlarmPoint> points;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The lock covers the whole loop, so that all points use one radar position and one base
        // direction.
        const double base = RadarDirectionFromStart(sector_.angle, sector_.start, sector_.radar);
        for (Json::ArrayIndex i = 0; root.isArray() && i < root.size(); ++i) {
            const Json::Value& element = root[i];
            if (!element.isObject()) {
                continue;
            }
            // Hundredths are cut to whole units before any other step, so 1599 becomes 15.
            const int distance = IntegerOf(element["Distance"]) / 100;
            const int angle = IntegerOf(element["Angle"]) / 100;
            // The alarm angle counts back from the base direction: base 270 and Angle 3000 give
            // 270 - 30 = 240 degrees. Distance 1500 at scale 0.5 gives 15 / 0.5 = 30 pixels, so
            // the point lands about 15 pixels left of the radar and 26 above it.
            const float theta = static_cast<float>(base - angle) * kPi / 180.0f;
            points.push_back(RadarAlarmPoint{
                std::cos(theta) * static_cast<float>(distance) / scale_ + sector_.radar.x,
                std::sin(theta) * static_cast<float>(distance) / scale_ + sector_.radar.y,
                IntegerOf(element["TrackID"]), IntegerOf(element["PointType"])});
        }
        points_.swap(points);
    }
    Redraw();
    return true;
}

// True says that a map is loaded, not that an event went out: SendRadarCoordinate stays silent for
// a window without area.
bool CRadarCoordinateCtrl::NotifyRadarCoordinateData() {
    if (mapWidth_ == 0 || mapHeight_ == 0) {
        return false;
    }
    SendRadarCoordinate();
    return true;
}

void CRadarCoordinateCtrl::SendRadarCoordinate() {
    const wpRect rect = display_ && !display_->GetWindowClientRect.empty() ? display_->GetWindowClientRect(window_)
                                                                           : wpRect{0, 0, 0, 0};
    const float width = RectWidth(rect);
    const float height = RectHeight(rect);
    if (width <= 0 || height <= 0) {
        return;
    }
    const Sector sector = SectorCopy();
    Json::Value params;
    params["RadarDirectionAngle"] = sector.direction;
    // Window pixels become map pixels by proportion, rounded by the added half: x 201 in a window
    // 800 wide on a map 1500 wide is 376.875, and with 0.5 added it is cut to 377.
    params["RadarPixelPoint"].append(
        static_cast<int>(sector.radar.x / width * static_cast<float>(mapWidth_) + 0.5f));
    params["RadarPixelPoint"].append(
        static_cast<int>(sector.radar.y / height * static_cast<float>(mapHeight_) + 0.5f));
    // Page event "RadarCoordinate" {RadarDirectionAngle, RadarPixelPoint}: the radar's direction and its
    // place on the map, [x, y] in map pixels.
    Foundation::FirePageEvent(&context_, "RadarCoordinate", params);
}

void CRadarCoordinateCtrl::SendRadarAngle() {
    char text[32];
    std::snprintf(text, sizeof(text), "%.1f", SectorCopy().direction);
    Json::Value params;
    params["Angle"] = text;
    // Page event "RadarAngle" {Angle}: the radar's direction as set by mouse, as text with one decimal.
    Foundation::FirePageEvent(&context_, "RadarAngle", params);
}

// Without a decoded map the angle is dropped, yet the answer is still true. Otherwise it is stored
// as given, without wrapping into 0 to 360.
bool CRadarCoordinateCtrl::SetRadarDirectionAngle(double angle) {
    if (mapWidth_ == 0 || mapHeight_ == 0) {
        return true;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        sector_.direction = angle;
    }
    UpdateEdges();
    Redraw();
    return true;
}

// Call with mutex_ free: if the picture is drawn on this same thread, OnPlayerDraw locks it again.
void CRadarCoordinateCtrl::Redraw() {
    if (pictures_) {
        pictures_->RedrawPictureOfNode(nodeIndex_);
    }
}

// Mouse editing.

bool CRadarCoordinateCtrl::NearRadar(const wpPoint& point) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::fabs(point.x - sector_.radar.x) <= kRadarHitRange &&
           std::fabs(point.y - sector_.radar.y) <= kRadarHitRange;
}

// The radar point is tested first and wins where the hit squares overlap: with a radius of 20, a
// press halfway between the radar and an edge is within reach of both and moves the radar. Of the
// two edges, start goes before end.
int CRadarCoordinateCtrl::HitOf(const wpPoint& point) const {
    if (NearRadar(point)) {
        return MovingRadar;
    }
    const Sector sector = SectorCopy();
    auto near = [&](const wpPoint& edge) {
        return std::fabs(point.x - edge.x) <= kEdgeHitRange && std::fabs(point.y - edge.y) <= kEdgeHitRange;
    };
    if (near(sector.start)) {
        return TurningByStart;
    }
    if (near(sector.end)) {
        return TurningByEnd;
    }
    return Idle;
}

bool CRadarCoordinateCtrl::AcceptLButtonDown(int, WinEventArgs* event, int*, int*) {
    return active_ && event != nullptr &&
           HitOf(wpPoint{static_cast<float>(event->x), static_cast<float>(event->y)}) != Idle;
}

// Moves and releases are claimed only during a drag. The two output pointers may be null and are
// filled only when the event is claimed.
bool CRadarCoordinateCtrl::AcceptLButtonUp(int, WinEventArgs*, int* primary, int* secondary) {
    if (!active_ || dragState_ == Idle) {
        return false;
    }
    if (primary != nullptr) {
        *primary = 4;
    }
    if (secondary != nullptr) {
        *secondary = 6;
    }
    return true;
}

bool CRadarCoordinateCtrl::AcceptMouseMove(int id, WinEventArgs* event, int* primary, int* secondary) {
    return AcceptLButtonUp(id, event, primary, secondary);
}

int CRadarCoordinateCtrl::OnLButtonDown(WinEventArgs* event, int) {
    // A press during a drag keeps the handle already held.
    if (dragState_ == Idle && event != nullptr) {
        dragState_ = HitOf(wpPoint{static_cast<float>(event->x), static_cast<float>(event->y)});
    }
    return 1;
}

int CRadarCoordinateCtrl::OnMouseMove(WinEventArgs* event, int) {
    if (event == nullptr) {
        return 1;
    }
    const wpPoint point{static_cast<float>(event->x), static_cast<float>(event->y)};
    {
        // One lock spans the whole edit, so the draw callback sees the sector before or after a
        // move, not halfway through.
        std::lock_guard<std::mutex> lock(mutex_);
        Sector& s = sector_;
        if (dragState_ == MovingRadar) {
            const float dx = static_cast<float>(static_cast<int>(point.x - s.radar.x));
            const float dy = static_cast<float>(static_cast<int>(point.y - s.radar.y));
            s.radar = point;
            s.start = wpPoint{s.start.x + dx, s.start.y + dy};
            s.end = wpPoint{s.end.x + dx, s.end.y + dy};
            s.direction = RadarDirectionFromStart(s.angle, s.start, s.radar);
        } else if (dragState_ == TurningByStart || dragState_ == TurningByEnd) {
            s.direction = RadarDirectionFromStart(s.angle, s.start, s.radar);
            // The held edge follows the mouse's angle but stays at the radius, and the other edge
            // is set one sector width away. With a width of 100 degrees and the mouse at 45,
            // holding start puts end at 145; holding end puts start at -55, the same as 305.
            const float alpha = AngleTowards(point, s.radar);
            const float width = static_cast<float>(s.angle) * kPi / 180.0f;
            if (dragState_ == TurningByStart) {
                s.start = OnCircle(alpha, s.radius, s.radar);
                s.end = OnCircle(alpha + width, s.radius, s.radar);
            } else {
                s.end = OnCircle(alpha, s.radius, s.radar);
                s.start = OnCircle(alpha - width, s.radius, s.radar);
            }
        }
    }
    Redraw();
    return 1;
}

int CRadarCoordinateCtrl::OnLButtonUp(WinEventArgs*, int) {
    if (dragState_ == MovingRadar) {
        // The drag ends before the event goes out, so a page handler that calls back finds the
        // state Idle.
        dragState_ = Idle;
        NotifyRadarCoordinateData();
    } else if (dragState_ == TurningByStart || dragState_ == TurningByEnd) {
        dragState_ = Idle;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // OnMouseMove takes the direction before it places the edges, so its last value is a
            // step behind; the final start edge gives the one to report.
            sector_.direction = RadarDirectionFromStart(sector_.angle, sector_.start, sector_.radar);
        }
        SendRadarAngle();
        NotifyRadarCoordinateData();
    }
    return 1;
}

void CRadarCoordinateCtrl::OnRegionChange(int windowId, const wpRect& rect) {
    if (!active_ || windowId != window_) {
        return;
    }
    const float oldWidth = RectWidth(windowRect_);
    const float oldHeight = RectHeight(windowRect_);
    const float newWidth = RectWidth(rect);
    const float newHeight = RectHeight(rect);
    // An empty size is turned away before windowRect_ changes, so the next real size is still
    // scaled from the last usable one.
    if ((oldWidth == newWidth && oldHeight == newHeight) || oldWidth <= 0 || oldHeight <= 0 || newWidth <= 0 ||
        newHeight <= 0) {
        return;
    }
    windowRect_ = rect;
    ReadMapGeometry(static_cast<int>(newWidth), static_cast<int>(newHeight), RadarCaps::kNone);
    UpdateEdges();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The alarm points are kept as pixels, without the page's distances and angles, so they
        // can only be scaled from the old size, unlike the sector, which is computed anew.
        for (RadarAlarmPoint& point : points_) {
            const wpPoint moved =
                ScalePointBetweenSizes(wpPoint{point.x, point.y}, static_cast<int>(oldWidth),
                                       static_cast<int>(oldHeight), static_cast<int>(newWidth),
                                       static_cast<int>(newHeight));
            point.x = moved.x;
            point.y = moved.y;
        }
    }
    Redraw();
}

bool CRadarCoordinateCtrl::OnPlayerDraw(int, long, HDC dc) {
    Panekit::IWindowRender* render =
        display_ && !display_->GetWindowRenderer.empty() ? display_->GetWindowRenderer(window_, dc) : nullptr;
    if (render == nullptr) {
        return true;
    }
    const wpRect rect = display_->GetWindowDisplayRect.empty() ? wpRect{0, 0, 0, 0}
                                                                : display_->GetWindowDisplayRect(window_);
    Sector sector;
    std::vector<RadarAlarmPoint> points;
    {
        // Copying under the lock and drawing after it keeps mouse edits from waiting on the
        // renderer.
        std::lock_guard<std::mutex> lock(mutex_);
        sector = sector_;
        points = points_;
        // A point of type 32 is drawn once at most: it leaves the list now.
        std::erase_if(points_, [](const RadarAlarmPoint& p) { return p.PointType == kRemovedAfterDraw; });
    }
    wpPoint a{};
    wpPoint b{};
    PerpendicularBisectorPoints(sector.start, sector.end, sector.radius / 2, a, b);
    render->DrawSector(dc, ToPanekit(sector.radar), ToPanekit(sector.start), ToPanekit(sector.end),
                       static_cast<float>(sector.radius), kSectorLineWidth, kSectorColor);
    render->DrawLine(dc, &rect, ToPanekit(b), ToPanekit(a), 1, 2.0f, kSectorColor);
    for (const RadarAlarmPoint& point : points) {
        const bool green = point.PointType == 0 || point.PointType == 8;
        const bool red = point.PointType == 12 || point.PointType == 64;
        if (!green && !red) {
            continue;
        }
        render->DrawBox(dc, point.x - kMarkerHalfSize, point.y - kMarkerHalfSize, point.x + kMarkerHalfSize,
                        point.y + kMarkerHalfSize, green ? 0.0f : 2.0f, green ? kGreen : kRed);
    }
    return true;
}

}  // namespace Avcore
