/*
 * Turns mouse input and JSON point lists into calibration points over a map picture, converting
 * between the 0..8191 grid used with the page, window pixels, and the longitude and latitude the
 * parser set works out. Enable attaches the editor, the window events and the host signals;
 * ShowCalibImage records the map that OnPoint later asks about. The points live in editor_, and
 * OnPublished copies them for DrawPoints to read under drawLock_. The mappings share videoRect_,
 * so the two signal handlers must keep it current when the window or the video changes.
 */
#include "media/calibration/CTIFFCalibrateHandler.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include <json/json.h>

#include "framework/ComponentHelpers.h"
#include "framework/LocalPath.h"
#include "media/core/RectHelpers.h"
#include "media/core/WinEventKey.h"
#include "media/players/CPicturePlayerCtrl.h"
#include "platform/FileNameParts.h"

namespace Avcore {

namespace {

constexpr int kPrimaryBid = 5;
constexpr float kCrossArm = 14.0f;
constexpr size_t kMaxPathChars = 259;

// Guards the divisions in the mapping and resize code: a rectangle with no width or no height
// cannot be scaled from.
bool HasSize(const wpRect& r) { return RectWidth(r) != 0 && RectHeight(r) != 0; }
bool SameSize(const wpRect& a, const wpRect& b) {
    return RectWidth(a) == RectWidth(b) && RectHeight(a) == RectHeight(b);
}

// Empty or malformed text gives a null value, never a half-filled one, so callers need just one
// type test before reading members.
Json::Value Parse(const std::string& text) {
    Json::Value value;
    if (text.empty() || !Json::Reader().parse(text, value)) {
        return Json::Value();
    }
    return value;
}

// These readers test the type first, because jsoncpp's own conversions fail on a text or an
// object. A missing key reads as null and so becomes 0 or "".
double RealOrZero(const Json::Value& value) { return value.isDouble() ? value.asDouble() : 0.0; }
float NumberOrZero(const Json::Value& value) { return value.isNumeric() ? value.asFloat() : 0.0f; }
std::string TextOrEmpty(const Json::Value& value) { return value.isString() ? value.asString() : ""; }

// Uses just the rectangle's width and height, cut to whole numbers, so the pixels count from its
// own corner. Over a width of 800, a grid x of 4096 lands at about 400.
wpPoint GridToRect(float x, float y, const wpRect& rect) {
    return ScalePointRounded(wpPoint{x, y}, static_cast<int>(RectWidth(rect)), static_cast<int>(RectHeight(rect)),
                             8191, 8191);
}

}  // namespace

// Moves a point by the offset between the two rectangles and scales it by their size ratio. The
// order depends on direction, which makes growing and shrinking undo each other. With a 100 wide
// at left 0, b 200 wide at left 50 and s 200 wide, x = 10 becomes (10 + 50) * 200 / 100 = 120;
// with a and b swapped, 120 becomes 120 * 100 / 200 - 50 = 10.
wpPoint MapPointBetweenRegions(const wpPoint& point, const wpRect& a, const wpRect& b, const wpRect& s) {
    // An empty rectangle gives no ratio, so the point comes back unchanged. The size of s is not
    // tested because it is never a divisor.
    if (!HasSize(a) || !HasSize(b)) {
        return point;
    }
    const float wa = RectWidth(a);
    const float ha = RectHeight(a);
    const float wb = RectWidth(b);
    const float hb = RectHeight(b);
    const float ws = RectWidth(s);
    const float hs = RectHeight(s);
    // Width alone picks the direction, and equal sizes count as growing.
    const bool grow = SameSize(a, b) || wb > wa;
    float kx = 1;
    float ky = 1;
    // With equal sizes the ratio is 1 and just the offset matters, stretched to the window:
    // rectangles 100 wide, 50 apart, in a window 200 wide shift a point by 50 * 2 = 100.
    if (SameSize(a, b)) {
        kx = ws / wb;
        ky = hs / hb;
    }
    float gx = 1;
    float gy = 1;
    // When the window has neither rectangle's width, the offset is rescaled by the window's ratio
    // to the smaller one. For a 100 wide at 0, b 200 wide at 50 and s 400 wide, kx is 2 and x = 10
    // becomes (10 + 100) * 2 = 220. The way back uses gx = 400 / 200 and returns 110 - 100 = 10.
    if (ws != wa && ws != wb) {
        kx = ws / wb;
        ky = hs / hb;
        gx = ws / wa;
        gy = hs / ha;
    }
    // Growing shifts before it scales, since kx and ky express the offset in the frame of a. The
    // shrinking branch below scales first, since gx and gy belong to the frame of b.
    if (grow) {
        const float x1 = point.x + (b.left - a.left) * kx;
        const float y1 = point.y + (b.top - a.top) * ky;
        return wpPoint{wb * x1 / wa, hb * y1 / ha};
    }
    const float x1 = wb * point.x / wa;
    const float y1 = hb * point.y / ha;
    return wpPoint{x1 + (b.left - a.left) * gx, y1 + (b.top - a.top) * gy};
}

std::string JpegPathOfMap(const std::string& mapPath) {
    // The cut to 259 characters comes before the extension is dropped, so the result has at most
    // 264 characters. "maps/a.tif" becomes "maps/a.JPEG".
    const std::string kept = mapPath.substr(0, std::min(mapPath.size(), kMaxPathChars));
    return std::string(platform::WithoutExtension(kept)) + ".JPEG";
}

// True when every point's "tiffPath" of a geographic point ("type" not 0) is a map the rule permits
// (an empty one names no map); a refusal is logged.
bool MapPathsPermitted(const Json::Value& points, bool geographicOnly) {
    if (!points.isArray()) {
        return true;
    }
    for (const Json::Value& entry : points) {
        // This type test mirrors the one in ApplyConfig that decides whether "tiffPath" is used.
        // The two must stay in step, or a map could reach GeoToGrid without the path check.
        if (!entry.isObject() || (geographicOnly && !(entry["type"].isNumeric() && entry["type"].asDouble() != 0))) {
            continue;
        }
        const Foundation::LocalPath map = Foundation::CheckLocalPathMember(entry, "tiffPath", Foundation::PathUse::Read);
        if (!map && !map.Empty()) {
            return false;
        }
    }
    return true;
}

bool IsMapPicture(const std::string& path) {
    std::string extension(platform::BareExtensionOf(path));
    // The cast to unsigned char is needed because std::tolower is undefined for negative values,
    // which a plain char can hold for non-ASCII letters. "TIFF" becomes "tiff" and matches.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension.find("tif") != std::string::npos;
}

// The context is copied before the sets are looked up, because the lookups go through context_.
// With a null context, context_ keeps its default value.
CTIFFCalibrateHandler::CTIFFCalibrateHandler(const ComponentContext* context, int viewIndex)
    : editor_(context), viewIndex_(viewIndex) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    display_ = Foundation::QueryInterfaceSetOf<Partsdeck::IMultiNodeDisplayMgrSet>(&context_, "");
    players_ = Foundation::QueryInterfaceSetOf<Partsdeck::IPlayerMgrSet>(&context_, "");
    parser_ = Foundation::QueryInterfaceSetOf<Partsdeck::ITIFFParserSet>(&context_, "");
    pictures_ = Foundation::QueryInterfaceSetOf<CPicturePlayerCtrl>(&context_, "");
    // A set may be present with an unbound slot, so both are tested before a call, here and
    // throughout the class. The window id is read once and kept for the handler's life; 0 stands
    // in when it cannot be read.
    node_ = display_ && !display_->GetWindowId.empty() ? display_->GetWindowId(viewIndex, 0) : 0;
    editor_.SetDrawDelegate(CManualCalibrationData::DrawDelegate(this, &CTIFFCalibrateHandler::DrawPoints));
}

// Enable(false) leaves the published callback set, and that callback points at this object, so it
// is cleared separately here.
CTIFFCalibrateHandler::~CTIFFCalibrateHandler() {
    Enable(false);
    editor_.SetPublishedCallback(CManualCalibrationData::PublishedCallback());
}

// Asked afresh on each call, so it gives the window's present rectangle, while windowRect_ holds
// the last size that was handled. Without a display set it is empty, which makes the point mapping
// return its input.
wpRect CTIFFCalibrateHandler::NodeRect() const {
    return display_ && !display_->GetWindowDisplayRect.empty() ? display_->GetWindowDisplayRect(node_)
                                                                : wpRect{0, 0, 0, 0};
}

void CTIFFCalibrateHandler::Redraw() {
    // The picture player is addressed by viewIndex_, unlike the window events and display calls,
    // which use node_.
    if (pictures_) {
        pictures_->RedrawPictureOfNode(viewIndex_);
    }
}

void CTIFFCalibrateHandler::ConnectSignals(bool connect) {
    // The flag keeps a repeated call from connecting the same delegates twice or removing ones
    // that were not connected.
    if (connect == signalsConnected_) {
        return;
    }
    // The delegates are built the same way for both directions, so a disconnect names the same
    // object and methods as the connect did.
    const fastdelegate::FastDelegate2<int, const wpRect&> region(this, &CTIFFCalibrateHandler::OnWindowRegionChanged);
    const fastdelegate::FastDelegate2<int, wpRect> video(this, &CTIFFCalibrateHandler::OnVideoChanged);
    if (connect) {
        Foundation::ConnectHostSignal(&context_, "videoPlayWinRegionChangeSignal", region);
        Foundation::ConnectHostSignal(&context_, "videoPlaChangeSignal", video);
    } else {
        Foundation::DisconnectHostSignal(&context_, "videoPlayWinRegionChangeSignal", region);
        Foundation::DisconnectHostSignal(&context_, "videoPlaChangeSignal", video);
    }
    signalsConnected_ = connect;
}

bool CTIFFCalibrateHandler::Enable(bool enable) {
    // Repeating the current state does nothing, so the destructor can call this whether or not the
    // handler was enabled.
    if (enable == enabled_) {
        return true;
    }
    if (enable) {
        editor_.Attach(node_, CManualCalibrationData::PointCallback(this, &CTIFFCalibrateHandler::OnPoint));
        editor_.SetPublishedCallback(CManualCalibrationData::PublishedCallback(this, &CTIFFCalibrateHandler::OnPublished));
        editor_.Activate();
        if (display_ && !display_->RegisterWinEventHandler.empty()) {
            display_->RegisterWinEventHandler(WinEventKeyOf(display_.get(), node_), this);
        }
        // The starting size is taken before the signals are connected, because
        // OnWindowRegionChanged scales from it and ignores changes while it is empty.
        windowRect_ = NodeRect();
        ConnectSignals(true);
        // Until a video change is reported, the video is taken to fill the window.
        videoRect_ = NodeRect();
        enabled_ = true;
        return true;
    }
    // The handler leaves the window's events too, so none reaches it after it goes.
    if (display_ && !display_->UnregisterWinEventHandler.empty()) {
        // The key must be formed from the same display and node as at registration.
        display_->UnregisterWinEventHandler(WinEventKeyOf(display_.get(), node_), this);
    }
    editor_.Deactivate();
    ConnectSignals(false);
    if (pictures_) {
        pictures_->UnShowPictureOnWnd(viewIndex_);
    }
    enabled_ = false;
    return true;
}

bool CTIFFCalibrateHandler::ShowCalibImage(int mode, const std::string& path) {
    // An empty path is the request to take the picture down and counts as success.
    if (path.empty()) {
        if (pictures_) {
            pictures_->UnShowPictureOnWnd(viewIndex_);
        }
        return true;
    }
    // Pictures that are not maps are shown directly, with no conversion and no change to the map
    // that OnPoint uses.
    if (!IsMapPicture(path)) {
        if (pictures_) {
            pictures_->ShowPictureOnWnd(viewIndex_, mode, path.c_str());
        }
        return true;
    }
    // The picture made beside the map is held to the rule as a path the page named, before the map
    // shown now is given up.
    const std::string jpeg = JpegPathOfMap(path);
    if (!Foundation::CheckLocalPath(jpeg, Foundation::PathUse::Write)) {
        return false;
    }
    // Marks this window as showing a map. Until then tiffNode_ is -1, and OnPoint sends no
    // longitude or latitude for the window.
    tiffNode_ = node_;
    int width = 0;
    int height = 0;
    if (!parser_ || parser_->GetImageSize.empty() || !parser_->GetImageSize(path.c_str(), &width, &height)) {
        return false;
    }
    // The map's own path is kept, not the JPEG's, because OnPoint passes it to GridToGeo.
    tiffPath_ = path;
    // The display copy is half the map's size in each direction, rounded down: 1001 x 600 becomes
    // 500 x 300.
    if (parser_->ConvertImage.empty() ||
        !parser_->ConvertImage(path.c_str(), jpeg.c_str(), "JPEG", static_cast<int>(std::floor(width * 0.5)),
                               static_cast<int>(std::floor(height * 0.5)), "")) {
        return false;
    }
    if (pictures_) {
        pictures_->ShowPictureOnWnd(viewIndex_, mode, jpeg.c_str());
    }
    return true;
}

bool CTIFFCalibrateHandler::AddPnt(const std::string& config) {
    const int player = players_ && !players_->GetActivePlayer.empty() ? players_->GetActivePlayer(node_) : 0;
    // The channel is opened before the points are added, with player 0 when no active player can
    // be asked for. Deleting does not open one.
    editor_.OpenChannel(player);
    return ApplyConfig(config, true);
}

bool CTIFFCalibrateHandler::DeletePnt(const std::string& config) {
    return ApplyConfig(config, false);
}

bool CTIFFCalibrateHandler::DeleteAllPnt() { return editor_.DeleteAllPoints(); }

// Serves both adding and deleting. A config without a "params" array changes nothing and still
// answers true; false is kept for a refused map path.
bool CTIFFCalibrateHandler::ApplyConfig(const std::string& config, bool adding) {
    const Json::Value parsed = Parse(config);
    // A reference into parsed, or to jsoncpp's shared null, so parsed must outlive the loop.
    const Json::Value& points = parsed.isObject() ? parsed["params"] : Json::Value::null;
    if (!points.isArray()) {
        return true;
    }
    // A map outside the page folders refuses the whole list before any point changes.
    if (!MapPathsPermitted(points, true)) {
        return false;
    }
    const wpRect rect = NodeRect();
    for (const Json::Value& entry : points) {
        if (!entry.isObject()) {
            continue;
        }
        float x = 0;
        float y = 0;
        const Json::Value& type = entry["type"];
        if (type.isNumeric() && type.asDouble() != 0) {
            const std::string map = TextOrEmpty(entry["tiffPath"]);
            // A position the parser cannot give ends the run here: entries already handled stay
            // applied, later ones are not reached, and the answer is still true.
            if (!parser_ || parser_->GeoToGrid.empty() ||
                !parser_->GeoToGrid(map.c_str(), rect, RealOrZero(entry["lng"]), RealOrZero(entry["lat"]), &x, &y)) {
                return true;
            }
        } else {
            x = NumberOrZero(entry["x"]);
            y = NumberOrZero(entry["y"]);
        }
        // The grid position is read in the video's frame and moved into the window's, the reverse
        // of the step OnPoint takes before it reports a point.
        const wpPoint point = MapPointBetweenRegions(GridToRect(x, y, rect), videoRect_, rect, rect);
        // A missing or non-integer id becomes 0.
        const int id = entry["id"].isInt() ? entry["id"].asInt() : 0;
        if (!adding) {
            editor_.DeletePoint(id);
            continue;
        }
        float colour[4] = {0, 0, 0, 1.0f};
        const Json::Value& rgb = entry["color"];
        // A colour counts only as exactly three numbers; otherwise the point stays black. Alpha is
        // 1 in both cases, and the numbers are passed on without a range check.
        if (rgb.isArray() && rgb.size() == 3 && rgb[0].isNumeric() && rgb[1].isNumeric() && rgb[2].isNumeric()) {
            colour[0] = rgb[0].asFloat();
            colour[1] = rgb[1].asFloat();
            colour[2] = rgb[2].asFloat();
        }
        const Json::Value& status = entry["status"];
        const std::string tag = TextOrEmpty(entry["tagID"]);
        // The flag tells the editor whether a status was given, so a status of 0 can be told from
        // a missing one.
        editor_.AddPoint(id, point, colour, status.isInt(), status.isInt() ? status.asInt() : 0, tag.c_str());
    }
    return true;
}

// Answers "" when there is no point array or a map path is refused. Otherwise it answers JSON
// whose "result" is true once at least one point was converted.
std::string CTIFFCalibrateHandler::QueryPntLngLat(const std::string& config) {
    const Json::Value parsed = Parse(config);
    const Json::Value& points = parsed.isObject() ? parsed["gpsPnts"] : Json::Value::null;
    if (!points.isArray() || !MapPathsPermitted(points, false)) {
        return "";
    }
    const wpRect rect = NodeRect();
    Json::Value answer;
    answer["result"] = false;
    answer["gpsPnts"] = Json::Value(Json::arrayValue);
    for (Json::ArrayIndex i = 0; i < points.size(); ++i) {
        const Json::Value& entry = points[i];
        if (!entry.isObject()) {
            continue;
        }
        // Unlike ApplyConfig, this applies no video mapping: the grid is laid straight over the
        // window's rectangle, the same one given to GridToGeo.
        const wpPoint pixel = GridToRect(NumberOrZero(entry["x"]), NumberOrZero(entry["y"]), rect);
        const std::string map = TextOrEmpty(entry["tiffPath"]);
        double lng = 0;
        double lat = 0;
        if (parser_ && !parser_->GridToGeo.empty() &&
            parser_->GridToGeo(map.c_str(), rect, pixel.x, pixel.y, &lng, &lat)) {
            // Answers keep the index of their question, so a failed point before a converted one
            // shows as null. If just the third of three converts, the array is [null, null,
            // {...}]; failures at the end add nothing.
            answer["gpsPnts"][i]["lng"] = lng;
            answer["gpsPnts"][i]["lat"] = lat;
            answer["gpsPnts"][i]["id"] = entry["id"];
            answer["result"] = true;
        }
    }
    queryResult_ = Json::FastWriter().write(answer);
    return queryResult_;
}

std::string CTIFFCalibrateHandler::AlgCalibrate(const std::string& config) {
    // The parser's text may be null, and building a std::string from null is undefined, so null
    // becomes "". An empty config is still passed on here, while the check and verify calls return
    // at once.
    const char* text = parser_ && !parser_->AlgCalibrate.empty() ? parser_->AlgCalibrate(node_, config.c_str()) : nullptr;
    return text == nullptr ? "" : text;
}

std::string CTIFFCalibrateHandler::CheckAlgCalibrate(const std::string& config) {
    if (config.empty()) {
        return "";
    }
    const char* text =
        parser_ && !parser_->CheckAlgCalibrate.empty() ? parser_->CheckAlgCalibrate(node_, config.c_str()) : nullptr;
    return text == nullptr ? "" : text;
}

std::string CTIFFCalibrateHandler::VerifyCalibrate(const std::string& config) {
    if (config.empty()) {
        return "";
    }
    const char* text =
        parser_ && !parser_->VerifyCalibrate.empty() ? parser_->VerifyCalibrate(node_, config.c_str()) : nullptr;
    return text == nullptr ? "" : text;
}

int CTIFFCalibrateHandler::SaveAlgLog(const std::string& path) {
    // Answers 0 when the parser cannot be called, otherwise the parser's own number.
    return parser_ && !parser_->SaveAlgLog.empty() ? parser_->SaveAlgLog(path.c_str()) : 0;
}

// Reports a point from the editor to the page. position must hold two floats, x then y.
void CTIFFCalibrateHandler::OnPoint(int window, int id, const float* position, const wpRect* eventRect) {
    if (position == nullptr || eventRect == nullptr) {
        return;
    }
    // The window position is moved into the video's frame first, so the grid values stay tied to
    // the video and not to how it sits in the window.
    const wpPoint mapped = MapPointBetweenRegions(wpPoint{position[0], position[1]}, NodeRect(), videoRect_, NodeRect());
    const GridPoint grid = PointToGrid(mapped, static_cast<int>(RectWidth(*eventRect)),
                                       static_cast<int>(RectHeight(*eventRect)));
    Json::Value params;
    params["id"] = id;
    params["x"] = grid.x;
    params["y"] = grid.y;
    if (window == tiffNode_) {
        // Both start at 0, so without a parser the event still carries the two fields for a map
        // window.
        double lng = 0;
        double lat = 0;
        if (parser_ && !parser_->GridToGeo.empty()) {
            parser_->GridToGeo(tiffPath_.c_str(), *eventRect, mapped.x, mapped.y, &lng, &lat);
        }
        params["lng"] = lng;
        params["lat"] = lat;
    }
    // Page event "TIFFCalibrationData" {id, x, y, lng, lat}: a point placed or moved on the view, on the 0..8191 grid; lng and lat (over a map) its geographic position.
    Foundation::FirePageEvent(&context_, "TIFFCalibrationData", params);
}

void CTIFFCalibrateHandler::OnPublished() {
    {
        std::lock_guard<std::mutex> lock(drawLock_);
        drawCopy_ = editor_.Points();
    }
    // Runs after the lock is released: DrawPoints takes the same non-recursive mutex, so a redraw
    // that painted at once on this thread would deadlock.
    Redraw();
}

void CTIFFCalibrateHandler::OnWindowRegionChanged(int, const wpRect& rect) {
    // Changes of place without a change of size are ignored, as are empty rectangles, which would
    // make the ratios zero or undefined.
    if (!enabled_ || !HasSize(rect) || SameSize(rect, windowRect_) || !HasSize(windowRect_)) {
        return;
    }
    // The editor needs both the old and the new size, so windowRect_ is replaced only at the end.
    editor_.OnVideoRectChanged(windowRect_, rect);
    // The video rectangle keeps its share of the window. From 400 x 300 to 800 x 600 both ratios
    // are 2, and a video at 100, 50, 300, 250 moves to 200, 100, 600, 500.
    const float sx = RectWidth(rect) / RectWidth(windowRect_);
    const float sy = RectHeight(rect) / RectHeight(windowRect_);
    videoRect_ = wpRect{videoRect_.left * sx, videoRect_.top * sy, videoRect_.right * sx, videoRect_.bottom * sy};
    windowRect_ = rect;
}

void CTIFFCalibrateHandler::OnVideoChanged(int window, wpRect rect) {
    if (!enabled_ || window != node_) {
        return;
    }
    lastOldRect_ = videoRect_;
    lastNewRect_ = rect;
    // Works on a copy and hands the whole list back in one step once the positions are
    // recalculated.
    std::vector<CalibrationPoint> points = editor_.Points();
    const wpRect s = NodeRect();
    for (CalibrationPoint& point : points) {
        // videoRect_ still holds the old rectangle here and must be overwritten only after the
        // loop, or the mapping would see no change.
        const wpPoint moved = MapPointBetweenRegions(wpPoint{point.x, point.y}, rect, videoRect_, s);
        point.x = moved.x;
        point.y = moved.y;
        // The hit box is rebuilt around the new position; otherwise the mouse would pick the point
        // where it used to be.
        point.box = CManualCalibrationData::HitBox(moved.x, moved.y);
    }
    editor_.ReplacePoints(points);
    Redraw();
    videoRect_ = rect;
}

bool CTIFFCalibrateHandler::DrawPoints(int key, long, HDC dc) {
    Panekit::IWindowRender* render =
        display_ && !display_->GetWindowRenderer.empty() ? display_->GetWindowRenderer(key, dc) : nullptr;
    if (render == nullptr) {
        return false;
    }
    const wpRect area = NodeRect();
    // Points count from the window's corner, so the drawing bounds start at 0, 0 whatever the
    // window's place.
    const wpRect bounds{0, 0, RectWidth(area), RectHeight(area)};
    // Held for the whole loop, so OnPublished cannot replace the list while it is being walked.
    std::lock_guard<std::mutex> lock(drawLock_);
    for (const CalibrationPoint& point : drawCopy_) {
        // Type 1 gets a smaller cross: arms of 14 - 5 = 9 pixels instead of 14, so 18 across
        // rather than 28.
        const float d = point.type == 1 ? -5.0f : 0.0f;
        const Panekit::wpColor colour{point.colour[0], point.colour[1], point.colour[2], point.colour[3]};
        const float arm = kCrossArm + d;
        render->DrawLine(dc, &bounds, Panekit::wpPoint{point.x - arm, point.y}, Panekit::wpPoint{point.x + arm, point.y},
                         0, 1.0f, colour);
        render->DrawLine(dc, &bounds, Panekit::wpPoint{point.x, point.y - arm}, Panekit::wpPoint{point.x, point.y + arm},
                         0, 1.0f, colour);
        Panekit::wpPen pen{};
        pen.red = colour.red;
        pen.green = colour.green;
        pen.blue = colour.blue;
        pen.alpha = colour.alpha;
        pen.size = 5.0f;
        std::snprintf(pen.font, sizeof(pen.font), "%s", "MS Sans Serif");
        // The label starts 2 pixels right of and 3 below the centre of the cross.
        render->DrawTextAt(dc, Panekit::wpPoint{point.x + 2, point.y + 3}, &pen, point.label, 0, 1);
    }
    return true;
}

// Window events: the editor's, at a higher bid.

bool CTIFFCalibrateHandler::AcceptLButtonDown(int flags, WinEventArgs* event, int* primary, int* secondary) {
    const bool taken = editor_.AcceptLButtonDown(flags, event, primary, secondary);
    // Set after the editor's call, so it replaces any bid the editor wrote, even when the editor
    // declines. The secondary bid and the answer stay the editor's; the other two Accept methods
    // do the same.
    if (primary != nullptr) *primary = kPrimaryBid;
    return taken;
}

bool CTIFFCalibrateHandler::AcceptLButtonUp(int flags, WinEventArgs* event, int* primary, int* secondary) {
    const bool taken = editor_.AcceptLButtonUp(flags, event, primary, secondary);
    if (primary != nullptr) *primary = kPrimaryBid;
    return taken;
}

bool CTIFFCalibrateHandler::AcceptMouseMove(int flags, WinEventArgs* event, int* primary, int* secondary) {
    const bool taken = editor_.AcceptMouseMove(flags, event, primary, secondary);
    if (primary != nullptr) *primary = kPrimaryBid;
    return taken;
}

int CTIFFCalibrateHandler::OnLButtonDown(WinEventArgs* event, int priority) {
    // The bid is raised only in the Accept methods; the events themselves go to the editor
    // unchanged, and its result is returned as it is.
    return editor_.OnLButtonDown(event, priority);
}

int CTIFFCalibrateHandler::OnLButtonUp(WinEventArgs* event, int priority) {
    return editor_.OnLButtonUp(event, priority);
}

int CTIFFCalibrateHandler::OnMouseMove(WinEventArgs* event, int priority) {
    return editor_.OnMouseMove(event, priority);
}

}  // namespace Avcore
