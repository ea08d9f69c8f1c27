/*
 * Puts a radar's map picture into one display window and keeps the detection sector and the
 * editable guard areas drawn over it. Both activation roads end in Show, which quits the earlier
 * view, reads the map's size and the radar's parameters, computes the sector and then connects the
 * picture, the window events, the draw callback and the polygon layer. Stored areas pass from the
 * device frame to the shape grid in AddOneGarrisonArea, while mouse edits come back through
 * OnShapeEvent from window pixels to the device frame. OnRegionChange rescales the view when the
 * window's size changes. The interface sets and the layer exist only after OnImplComLoaded, so the
 * methods test them before use.
 */
#include "media/analytics/radar/CRadarGarrisonAreasConfig.h"
#include "media/analytics/radar/RadarMapView.h"

#include <cmath>

#include "framework/CComMethod.h"
#include "framework/ComponentHelpers.h"
#include "framework/JsonText.h"
#include "framework/MethodRegistry.h"
#include "media/analytics/radar/RadarGeometry.h"
#include "media/core/CxImage.h"
#include "media/core/WinEventKey.h"
#include "media/players/CPicturePlayerCtrl.h"
#include "sdkshelf/panekit/PanekitApi.h"

namespace Avcore {
namespace {

constexpr Panekit::wpColor kSectorColor{255, 255, 0, 1.0f};
constexpr int kSectorLineWidth = 2;

// Plain ints, because the layer's AddPolygon takes the three channels as separate int arguments.
struct AreaColor {
    int red;
    int green;
    int blue;
};

// A missing "Type", one that is not a string and an unknown name all fall through to the last
// colour, (255, 0, 255), so the area is still drawn and stands out from the three known types.
AreaColor ColorOfType(const Json::Value& type) {
    const std::string name = type.isString() ? type.asString() : "";
    if (name == "Alarm") {
        return {255, 255, 0};
    }
    if (name == "HighAlarm") {
        return {255, 0, 0};
    }
    if (name == "Shield") {
        return {0, 128, 0};
    }
    return {255, 0, 255};
}

// Rescales value from 0..extent to 0..target, rounding non-negative results to the nearest
// integer: 960 in an extent of 1920 on a target of 8192 gives 4096.5, cut to 4096. The extent must
// not be zero; callers pass a constant or test the window size first.
int Scaled(double value, float extent, int target) {
    const float quotient = static_cast<float>(value) / extent;
    return static_cast<int>(quotient * static_cast<float>(target) + 0.5f);
}

// The renderer has its own wpPoint type in the Panekit namespace, so points are copied over field
// by field at the drawing calls.
Panekit::wpPoint ToPanekit(const wpPoint& point) {
    return Panekit::wpPoint{point.x, point.y};
}

}  // namespace

// Only binds and registers; no interface set is queried yet. With a null context, context_ keeps
// its default value.
CRadarGarrisonAreasConfig::CRadarGarrisonAreasConfig(const ComponentContext* context) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    using C = CRadarGarrisonAreasConfig;
    using Foundation::MakeComMethod;
    // Bound once here because the layer is handed the address of this member with each polygon; it
    // has to stay bound and in place as long as the layer holds shapes.
    regionDelegate_.bind(this, &C::OnShapeEvent);
    view_.defaultRadius = kDefaultRadius;
    view_.radius = kDefaultRadius;
    bindings_.Connect("ImplComLoaded", fastdelegate::FastDelegate0<>(this, &C::OnImplComLoaded));
    bindings_.Connect("videoPlayWinRegionChangeSignal",
                      fastdelegate::FastDelegate2<int, const wpRect&>(this, &C::OnRegionChange));
    // Page method "ActiveRadarGarrisonAreasConfig": shows the radar map path of deviceID in window nodeIndex
    // for drawing guard areas by mouse, each change sent as "RadarRegion"; answered later, once the radar's
    // map parameters and capabilities came back from the device: true, false when the map cannot be
    // downloaded (the window left as it was) or when the login ended or a later activation or quit came
    // while the device was asked.
    bindings_.RegisterMethod(
        "ActiveRadarGarrisonAreasConfig", Foundation::kIdInParamsLevel,
        MakeComMethod(this, &C::ActiveRadarGarrisonAreasConfigLater, "nodeIndex", "deviceID", "path", "id"));
    // Page method "ActiveRadarGarrisonAreasConfig" (nodeIndex, deviceID, path): the same for a caller that
    // waits (the page host, the older interface).
    bindings_.RegisterMethod(
        "ActiveRadarGarrisonAreasConfig", 0,
        MakeComMethod(this, &C::ActiveRadarGarrisonAreasConfig, "nodeIndex", "deviceID", "path"));
    // Page method "AddOneGarrisonArea": draws a guard area from the device's data ({"RegionNumber",
    // "Polygon"}); false when it is not JSON.
    bindings_.RegisterMethod("AddOneGarrisonArea", 0, MakeComMethod(this, &C::AddOneGarrisonArea, "data"));
    // Page method "CreateOneGarrisonArea": a new guard area index in colour (red, green, blue), drawn by the
    // next clicks; true when made.
    bindings_.RegisterMethod("CreateOneGarrisonArea", 0,
                             MakeComMethod(this, &C::CreateOneGarrisonArea, "index", "red", "green", "blue"));
    // Page method "ResetOneGarrisonArea": clears guard area index so the mouse draws it again; true when it
    // exists.
    bindings_.RegisterMethod("ResetOneGarrisonArea", 0,
                             MakeComMethod(this, &C::ResetOneGarrisonArea, "index"));
    // Page method "SelectOneGarrisonArea": selects guard area index; true.
    bindings_.RegisterMethod("SelectOneGarrisonArea", 0, MakeComMethod(this, &C::SelectOneGarrisonArea, "index"));
    // Page method "DeleteOneGarrisonArea": deletes guard area index; true.
    bindings_.RegisterMethod("DeleteOneGarrisonArea", 0, MakeComMethod(this, &C::DeleteOneGarrisonArea, "index"));
    // Page method "QuitRadarGarrisonAreasConfig": the guard areas and the map leave the window; true.
    bindings_.RegisterMethod("QuitRadarGarrisonAreasConfig", 0, MakeComMethod(this, &C::QuitRadarGarrisonAreasConfig));
}

// The liveness flag falls first, so work still pending for an activation can tell that this object
// is going. Quitting then takes this object out of the window events and the draw signal, which
// would otherwise keep pointers to it. The layer is dropped by hand because regionDelegate_ is
// declared after it and would be destroyed before it, while the shapes were given its address.
CRadarGarrisonAreasConfig::~CRadarGarrisonAreasConfig() {
    alive_->store(false);
    bindings_.Release();
    if (active_) {
        QuitRadarGarrisonAreasConfig();
    }
    layer_.reset();
}

void CRadarGarrisonAreasConfig::OnImplComLoaded() {
    pictures_ = Foundation::QueryInterfaceSetOf<CPicturePlayerCtrl>(&context_, "");
    display_ = Foundation::QueryInterfaceSetOf<Partsdeck::IMultiNodeDisplayMgrSet>(&context_, "");
    players_ = Foundation::QueryInterfaceSetOf<Partsdeck::IPlayerMgrSet>(&context_, "");
    data_ = Foundation::QueryInterfaceSetOf<CRadarDataManager>(&context_, "");
    images_ = Foundation::QueryInterfaceSetOf<Partsdeck::ICXImageSet>(&context_, "");
    customer_ = Foundation::QueryInterfaceSetOf<Partsdeck::ICustomerInfoSet>(&context_, "");
    devices_ = Foundation::QueryInterfaceSetOf<Partsdeck::IRemoteDeviceMgrSet>(&context_, "");
    // Before this point AddOneGarrisonArea still returns true but draws nothing, while
    // CreateOneGarrisonArea and ResetOneGarrisonArea return false.
    layer_ = std::make_unique<CRadarPolygonLayer>(&context_);
}

// Connecting and disconnecting both take their handler from here, so both name the same object and
// method.
Partsdeck::IPlayerMgrSet::DrawHandler CRadarGarrisonAreasConfig::DrawHandler() {
    return Partsdeck::IPlayerMgrSet::DrawHandler(this, &CRadarGarrisonAreasConfig::OnPlayerDraw);
}

std::string CRadarGarrisonAreasConfig::UserMapFile() const { return RadarUserMapFile(customer_.get(), kMapFileName); }

CRadarGarrisonAreasConfig::Sector CRadarGarrisonAreasConfig::SectorCopy() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return sector_;
}

// Start and end points follow from direction_, so that must be set before the call. The sector's
// width is the constant kSectorAngle (100). All four fields change under one lock; otherwise the
// draw callback could pair a new radius with old end points.
void CRadarGarrisonAreasConfig::SetSector(const RadarMapView& view) {
    std::lock_guard<std::mutex> lock(mutex_);
    sector_.radar = view.radar;
    sector_.radius = view.radius;
    sector_.start = RadarSectorStartPoint(view.radius, direction_, kSectorAngle, view.radar);
    sector_.end = RadarSectorEndPoint(view.radius, direction_, kSectorAngle, view.radar);
}

void CRadarGarrisonAreasConfig::RedrawNode(int node) {
    if (pictures_) {
        pictures_->RedrawPictureOfNode(node);
    }
}

bool CRadarGarrisonAreasConfig::ActiveRadarGarrisonAreasConfig(int nodeIndex, unsigned int deviceId,
                                                               const char* path) {
    // Outdates a deferred activation that is still waiting, so it cannot replace this newer view
    // afterwards.
    ++generation_;
    const std::string mapFile = UserMapFile();
    // The lambda captures by reference, which holds only while this call is running; the deferred
    // variant below copies its values instead.
    return ShowRadarMapView(data_.get(), static_cast<int>(deviceId), path, mapFile,
                            [&](RadarCaps caps) { Show(nodeIndex, deviceId, mapFile, caps); });
}

void CRadarGarrisonAreasConfig::ActiveRadarGarrisonAreasConfigLater(int nodeIndex, unsigned int deviceId,
                                                                    const char* path, int id) {
    // The number taken here identifies this activation. If it is 5 and a quit or another
    // activation raises generation_ to 6, current() turns false and the late reply is not shown.
    const std::uint64_t generation = ++generation_;
    const std::string mapFile = UserMapFile();
    auto current = [this, generation] { return generation == generation_; };
    auto show = [this, nodeIndex, deviceId, mapFile](RadarCaps caps) {
        Show(nodeIndex, deviceId, mapFile, caps);
    };
    // Both lambdas hold a bare this pointer, so alive_ goes along to tell whether the object still
    // exists when the device's answer arrives.
    ShowRadarMapViewLater(&context_, devices_, data_, static_cast<int>(deviceId), path, mapFile, mapDownload_,
                          alive_, current, show, id);
}

// Order matters throughout: the old view is undone while the members still describe it, then the
// new state is stored, and only then are the callbacks connected that read it.
void CRadarGarrisonAreasConfig::Show(int nodeIndex, unsigned int deviceId, const std::string& mapFile,
                                     RadarCaps caps) {
    mapFile_ = mapFile;
    const int window = display_ && !display_->GetWindowId.empty() ? display_->GetWindowId(nodeIndex, 0) : -1;
    // Must come before window_ and playerId_ are overwritten, since quitting uses them to
    // unregister from the old window and player.
    if (active_ || (window_ != window && window_ != -1)) {
        QuitRadarGarrisonAreasConfig();
    }
    if (display_ && !display_->SetAllVideoDisplayRadio.empty()) {
        display_->SetAllVideoDisplayRadio(2, 16, 9);
    }
    deviceId_ = deviceId;
    window_ = window;
    nodeIndex_ = nodeIndex;
    active_ = true;
    // Kept as the size the view's points refer to; OnRegionChange scales from it.
    windowRect_ = display_ && !display_->GetWindowClientRect.empty() ? display_->GetWindowClientRect(window_)
                                                                      : wpRect{0, 0, 0, 0};
    const int width = static_cast<int>(RectWidth(windowRect_));
    const int height = static_cast<int>(RectHeight(windowRect_));

    CxImage image;
    const bool decoded =
        images_ && !images_->DecodeImageFile.empty() && images_->DecodeImageFile(&image, mapFile_.c_str(), 0);
    // A picture that cannot be decoded counts as 0 x 0, and the activation carries on with that
    // size.
    mapWidth_ = decoded ? image.GetWidth() : 0;
    mapHeight_ = decoded ? image.GetHeight() : 0;

    // Set again on each activation, so without a data object the sector takes this default and not
    // the angle of a radar shown earlier.
    direction_ = 270;
    if (data_) {
        data_->GetRadarDirectionAngle(direction_);
    }
    // Starts from fresh defaults so that no point or scale of the previous map stays behind in
    // what ReadRadarMapView fills in.
    view_ = RadarMapView{};
    view_.defaultRadius = kDefaultRadius;
    view_.radius = kDefaultRadius;
    ReadRadarMapView(data_.get(), static_cast<int>(deviceId_), mapWidth_, mapHeight_, width, height, caps,
                     view_);
    // Has to follow the direction and the view, and precede ConnectDraw below, so that the first
    // draw already finds this radar's sector.
    SetSector(view_);

    if (pictures_) {
        pictures_->ShowPicture(nodeIndex_, mapFile_.c_str());
    }
    // Remembered because DisconnectDraw must later name the same player, even if the window's
    // active player has changed by then.
    playerId_ = players_ && !players_->GetActivePlayer.empty() ? players_->GetActivePlayer(window_) : 0;
    if (display_ && !display_->RegisterWinEventHandler.empty()) {
        display_->RegisterWinEventHandler(WinEventKeyOf(display_.get(), window_), this);
    }
    if (players_ && !players_->ConnectDraw.empty()) {
        players_->ConnectDraw(playerId_, DrawHandler(), nullptr);
    }
    if (layer_) {
        // Shapes belonging to another window must not appear on this one. After a quit the layer
        // was already emptied and set to -1, so nothing is left to remove here.
        if (layer_->Window() != window_ && layer_->Window() != -1) {
            layer_->RemoveAllPolygons();
        }
        layer_->SetWindow(window_);
    }
    RedrawNode(nodeIndex_);
}

// False means only that the text is missing or not JSON. Valid JSON without a usable polygon or
// number returns true and draws nothing.
bool CRadarGarrisonAreasConfig::AddOneGarrisonArea(const char* data) {
    Json::Value area;
    if (data == nullptr || !Foundation::ParseJson(data, area)) {
        return false;
    }
    // isObject comes first because looking up a name in an array or a number is an error in
    // JsonCpp. isMember is needed as well, since a null converts to an unsigned value and a
    // missing number would otherwise pass as area 0.
    if (!area.isObject() || !area["Polygon"].isArray() || !area.isMember("RegionNumber") ||
        !area["RegionNumber"].isConvertibleTo(Json::uintValue)) {
        return true;
    }
    Json::Value shape(Json::objectValue);
    shape["Polygon"] = Json::Value(Json::arrayValue);
    const Json::Value& polygon = area["Polygon"];
    for (Json::ArrayIndex i = 0; i < polygon.size(); ++i) {
        const Json::Value& point = polygon[i];
        // Malformed points are skipped and the rest of the polygon is kept. A point with fewer
        // than two entries ends here too, because reading past the end of a const array yields
        // null, which is not numeric.
        if (!point.isArray() || !point[0].isNumeric() || !point[1].isNumeric()) {
            continue;
        }
        Json::Value grid(Json::arrayValue);
        // From the 1920 x 1080 frame to the grid: [480, 270] is a quarter of each side and becomes
        // [2048, 2048].
        grid.append(Scaled(point[0].asDouble(), kFrameWidth, kGridSize));
        grid.append(Scaled(point[1].asDouble(), kFrameHeight, kGridSize));
        shape["Polygon"].append(grid);
    }
    const AreaColor color = ColorOfType(area["Type"]);
    const std::string text = Foundation::WriteFastJson(shape);
    if (layer_) {
        layer_->AddPolygon(static_cast<int>(area["RegionNumber"].asUInt()), color.red, color.green, color.blue,
                           text.c_str(), &regionDelegate_);
    }
    RedrawNode(nodeIndex_);
    return true;
}

bool CRadarGarrisonAreasConfig::CreateOneGarrisonArea(int index, int red, int green, int blue) {
    // The window is selected only once the layer has accepted the polygon; a refused one leaves
    // the selection untouched.
    if (!layer_ || !layer_->AddPolygon(index, red, green, blue, "", &regionDelegate_)) {
        return false;
    }
    SelectEditedWindow();
    return true;
}

void CRadarGarrisonAreasConfig::SelectEditedWindow() {
    // The display spends the first press on a window that is not selected on selecting it: without
    // this, the first corner clicked on another window would never reach the new area.
    if (!display_ || display_->GetSelectedWindowId.empty() || display_->SelectVideoWindow.empty()) {
        return;
    }
    // The comparison uses the window id but the selection takes the node index; the two are
    // different numbers and must not be swapped.
    if (display_->GetSelectedWindowId() != window_) {
        display_->SelectVideoWindow(nodeIndex_);
    }
}

// False when there is no layer, no shape with this index, or the shape itself refuses to be
// redrawn.
bool CRadarGarrisonAreasConfig::ResetOneGarrisonArea(int index) {
    Rulepen::IRulepen* shape = layer_ ? layer_->ShapeOf(index) : nullptr;
    return shape != nullptr && shape->Redraw();
}

bool CRadarGarrisonAreasConfig::SelectOneGarrisonArea(int index) {
    if (layer_) {
        // The others are deselected before this shape is selected, so two areas are not left
        // marked together. An index without a shape still becomes the layer's current id.
        layer_->DeselectOthers(index);
        layer_->SetCurrentId(index);
        if (Rulepen::IRulepen* shape = layer_->ShapeOf(index)) {
            shape->Select(true);
        }
    }
    RedrawNode(0);
    return true;
}

// Returns true for an unknown index too; the layer's answer is not looked at.
bool CRadarGarrisonAreasConfig::DeleteOneGarrisonArea(int index) {
    if (layer_) {
        layer_->RemovePolygon(index);
    }
    RedrawNode(0);
    return true;
}

bool CRadarGarrisonAreasConfig::QuitRadarGarrisonAreasConfig() {
    ++generation_;  // an activation still waiting on the device shows nothing
    // Never activated means nothing was registered, so there is nothing to undo. The generation
    // has been raised by then, which also stops a first activation that is still waiting.
    if (!active_) {
        return true;
    }
    if (layer_) {
        layer_->RemoveAllPolygons();
        layer_->SetWindow(-1);
    }
    if (display_ && !display_->UnregisterWinEventHandler.empty()) {
        // The key is built from the stored window_, the same value Show registered with.
        display_->UnregisterWinEventHandler(WinEventKeyOf(display_.get(), window_), this);
    }
    if (players_ && !players_->DisconnectDraw.empty()) {
        players_->DisconnectDraw(playerId_, DrawHandler());
    }
    return true;  // the active mark stays: the next activation quits once more
}

// Every shape event repaints, but only flag 0 with a window of real size is reported to the page.
// The size is asked for afresh because the points are in the window's current pixels.
bool CRadarGarrisonAreasConfig::OnShapeEvent(Rulepen::IRulepen* shape, int flag, const Rulepen::wpPoint* points,
                                             int* count) {
    RedrawNode(0);
    const wpRect rect = display_ && !display_->GetWindowClientRect.empty() ? display_->GetWindowClientRect(window_)
                                                                           : wpRect{0, 0, 0, 0};
    const float width = RectWidth(rect);
    const float height = RectHeight(rect);
    if (flag != 0 || width <= 0 || height <= 0) {
        return true;
    }
    Json::Value params;
    // Without a layer the area number is reported as -1.
    params["RegionNumber"] = layer_ ? layer_->FindPolygonId(shape) : -1;
    params["Polygon"] = Json::Value(Json::arrayValue);
    // A missing count or point array gives an event with an empty polygon.
    const int total = count != nullptr && points != nullptr ? *count : 0;
    for (int i = 0; i < total; ++i) {
        Json::Value point(Json::arrayValue);
        // In a window 640 pixels wide, x = 100 becomes 300 in the 1920 wide frame.
        point.append(Scaled(points[i].x, width, kFrameWidth));
        point.append(Scaled(points[i].y, height, kFrameHeight));
        params["Polygon"].append(point);
    }
    // Page event "RadarRegion" {RegionNumber, Polygon}: a guard area drawn or changed by mouse, its points in
    // the device's frame.
    Foundation::FirePageEvent(&context_, "RadarRegion", params);
    return true;
}

bool CRadarGarrisonAreasConfig::OnEventTaken(IWinEventHandler*, WinEventArgs*, int, int) {
    RedrawNode(0);
    return true;
}

// Carries the map's points over to the new window size without asking the device again.
void CRadarGarrisonAreasConfig::OnRegionChange(int windowId, const wpRect& rect) {
    if (!active_ || windowId != window_) {
        return;
    }
    const float oldWidth = RectWidth(windowRect_);
    const float oldHeight = RectHeight(windowRect_);
    const float newWidth = RectWidth(rect);
    const float newHeight = RectHeight(rect);
    // A window that only moved needs no scaling. A size of zero is ignored and windowRect_ keeps
    // the last real size, so going from 800 x 600 through 0 x 0 to 400 x 300 still scales by one
    // half.
    if ((oldWidth == newWidth && oldHeight == newHeight) || oldWidth <= 0 || oldHeight <= 0 || newWidth <= 0 ||
        newHeight <= 0) {
        return;
    }
    auto move = [&](const wpPoint& point) {
        return ScalePointBetweenSizes(point, static_cast<int>(oldWidth), static_cast<int>(oldHeight),
                                      static_cast<int>(newWidth), static_cast<int>(newHeight));
    };
    view_.lineStart = move(view_.lineStart);
    view_.lineEnd = move(view_.lineEnd);
    view_.radar = move(view_.radar);
    // Taken from the line's ends after they moved, because the same real distance now spans a
    // different number of pixels.
    const float scale = RadarScale(view_.distance, view_.lineStart, view_.lineEnd);
    int range = 0;
    // A pixel line whose ends coincide can give a scale that is not finite; then, or when no range
    // is known, the previous scale and radius stay.
    if (scale > 0 && std::isfinite(scale) && data_ && data_->GetDetectionRange(range)) {
        view_.scale = scale;
        view_.radius = RadarRadius(range, scale);
    }
    SetSector(view_);
    // Stored last, since the next change must scale from the size the points have now.
    windowRect_ = rect;
    RedrawNode(nodeIndex_);
}

bool CRadarGarrisonAreasConfig::OnPlayerDraw(int, long, HDC dc) {
    Panekit::IWindowRender* render =
        display_ && !display_->GetWindowRenderer.empty() ? display_->GetWindowRenderer(window_, dc) : nullptr;
    if (render == nullptr) {
        return true;
    }
    const wpRect rect = display_->GetWindowDisplayRect.empty() ? wpRect{0, 0, 0, 0}
                                                                : display_->GetWindowDisplayRect(window_);
    // Draws from a copy, so the lock is not held during the drawing calls and the component thread
    // can set a new sector meanwhile.
    const Sector sector = SectorCopy();
    wpPoint a{};
    wpPoint b{};
    // Yields the two ends of the line drawn across the middle of the sector's chord, using half
    // the radius: 50 for the default of 100.
    PerpendicularBisectorPoints(sector.start, sector.end, sector.radius / 2, a, b);
    render->DrawSector(dc, ToPanekit(sector.radar), ToPanekit(sector.start), ToPanekit(sector.end),
                       static_cast<float>(sector.radius), kSectorLineWidth, kSectorColor);
    render->DrawLine(dc, &rect, ToPanekit(b), ToPanekit(a), 0, 2.0f, kSectorColor);
    return true;
}

}  // namespace Avcore
