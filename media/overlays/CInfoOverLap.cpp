/*
 * Turns the sensor readings that arrive as JSON metadata with a window's decoded video into
 * markers, name labels and text boxes drawn over that window. OnPlayerData passes the text to
 * onAnalyseMetaData, which builds a new list and hands it to Store; Store keeps it and sends a
 * copy to the memory drawing, which gives it back to DrawToMemory. Drawing works out where each
 * label and marker can be clicked and writes those areas into the kept list, where OnLButtonUp
 * looks them up, flips what is shown and stores the list again. The kept list is shared by these
 * callbacks and guarded by listMutex_. Enable joins and leaves the drawing, the player data and
 * the mouse.
 */
#include "media/overlays/CInfoOverLap.h"

#include <json/json.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "framework/ComponentHelpers.h"
#include "framework/JsonText.h"
#include "framework/LogWriter.h"
#include "media/core/CTextPen.h"
#include "media/core/WinEventKey.h"
#include "media/core/utils/CCodeConverter.h"
#include "sdkshelf/panekit/PanekitApi.h"

namespace Avcore {

namespace {

// Last step of the grid the sensor positions come in: 0 is the left or top edge of the client area
// and 8191 the right or bottom one.
constexpr float kGrid = 8191.0f;
const wpRect kReference{0, 0, 1080, 720};
// Only the offset of the info box is scaled against this lower reference; the other sizes use
// kReference.
const wpRect kBoxOffsetReference{0, 0, 1080, 680};

// Sizes are given for a window of 1080 x 720; a window smaller in both directions scales them.
bool IsScaled(const wpRect& window) {
    // Both directions must be smaller: a window of 800 x 720 or 1080 x 500 keeps the full sizes.
    return RectWidth(window) < 1080 && RectHeight(window) < 720;
}

// Leaves both values alone in a window that is not scaled, so callers fill in the full sizes
// first.
void ScalePair(int& a, int& b, const wpRect& window, const wpRect& reference, int minA, int minB) {
    if (IsScaled(window)) {
        ScaleSizeBetweenRects(a, b, reference, window, minA, minB);
    }
}

// The longest start of `text` of at most `bytes` bytes that does not split a UTF-8 character.
std::string CutUtf8(const std::string& text, size_t bytes) {
    // This return also keeps text[end] below within the text, as end then starts under its size.
    if (text.size() <= bytes) {
        return text;
    }
    size_t end = bytes;
    // Bytes of the form 10xxxxxx continue a character, so the cut moves back to one that starts a
    // character. For "a" followed by three-byte characters, a cut at 12 falls inside the character
    // that starts at 10, and 10 bytes are kept.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        --end;
    }
    return text.substr(0, end);
}

// The result is copied out while the converter still exists. The limit kNameBytes counts bytes of
// the converted text, not characters, and a failed conversion (null) gives an empty name.
std::string ToAnsi(const std::string& utf8) {
    CCodeConverter converter;
    const char* ansi = converter.Utf8ToAnsi(utf8.c_str());
    std::string text = ansi == nullptr ? "" : ansi;
    return text.size() > CInfoOverLap::kNameBytes ? text.substr(0, CInfoOverLap::kNameBytes) : text;
}

// A failed conversion gives an empty text, which DrawHeader takes as the sign to shorten the name
// in another way.
std::string ToUtf8(const std::string& ansi) {
    CCodeConverter converter;
    const char* utf8 = converter.AnsiToUtf8(ansi.c_str());
    return utf8 == nullptr ? "" : utf8;
}

// Empty pieces are dropped: "a||b|" gives "a" and "b". After a closing '|' begin equals the size,
// which substr still allows, and the loop ends with an empty piece.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t begin = 0;
    while (begin <= text.size()) {
        const size_t end = text.find('|', begin);
        const std::string piece =
            text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
        if (!piece.empty()) {
            lines.push_back(piece);
        }
        if (end == std::string::npos) {
            break;
        }
        begin = end + 1;
    }
    return lines;
}

bool Contains(const wpRect& rect, float x, float y) {
    return x >= rect.left && x <= rect.right && y >= rect.top && y <= rect.bottom;
}

// The order matters: members are looked up only once the item is known to be an object, and the
// four numbers only once the array has that size. A missing member reads as null and fails its
// type test, so the conversions in onAnalyseMetaData meet only the types they expect.
bool IsSensor(const Json::Value& item) {
    return !item.isNull() && item.isObject() && item["DeviceName"].isString() &&
           item["ChannelName"].isString() && item["Rect"].isArray() && item["Rect"].size() == 4 &&
           item["Rect"][0].isNumeric() && item["Rect"][1].isNumeric() && item["Rect"][2].isNumeric() &&
           item["Rect"][3].isNumeric() && item["TextAlign"].isInt() && item["AlarmEnable"].isBool() &&
           item["Text"].isString();
}

}  // namespace

CInfoOverLap::Sizes CInfoOverLap::SizesFor(const wpRect& window) {
    Sizes sizes{62, 75, 136, 44, 20, 54, 20, 14, 24.0f};
    ScalePair(sizes.markerWidth, sizes.markerHeight, window, kReference, 3, 4);
    ScalePair(sizes.labelWidth, sizes.labelHeight, window, kReference, 6, 2);
    ScalePair(sizes.markerOffsetX, sizes.markerOffsetY, window, kReference, 8, 18);
    ScalePair(sizes.markerAreaWidth, sizes.markerAreaHeight, window, kReference, 6, 4);
    const int width = static_cast<int>(RectWidth(window));
    // The font follows the width alone, even in a window whose other sizes are not scaled. The
    // square root makes text shrink more slowly than the window: a width of 640 gives 0.8 * 24 =
    // 19.2, cut to 19.
    if (width < 1000) {
        sizes.fontSize = std::trunc(std::sqrt(static_cast<float>(width) / 1000.0f) * 24.0f);
    }
    return sizes;
}

CInfoOverLap::CInfoOverLap(const ComponentContext* context, int nodeIndex) : nodeIndex_(nodeIndex) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    players_ = Foundation::QueryInterfaceSetOf<Partsdeck::IPlayerMgrSet>(&context_, "");
    display_ = Foundation::QueryInterfaceSetOf<Partsdeck::IMultiNodeDisplayMgrSet>(&context_, "");
    files_ = Foundation::QueryInterfaceSetOf<Partsdeck::ILocalFileSystemSet>(&context_, "");
    memoryDraw_ = Foundation::QueryInterfaceSetOf<Partsdeck::IMemoryDrawMgrSet>(&context_, "");
    // GetHostFolder may be unbound or give null; std::string must not be built from null, so the
    // path then starts at "/Res/".
    const char* folder = files_ && !files_->GetHostFolder.empty() ? files_->GetHostFolder() : nullptr;
    resourceFolder_ = std::string(folder == nullptr ? "" : folder) + "/Res/";
}

CInfoOverLap::~CInfoOverLap() {
    // The callbacks hold this object, so they are taken back before its members go; nothing
    // happens here when it is already off.
    Enable(false);
    std::lock_guard<std::mutex> lock(listMutex_);
    sensors_.clear();
}

bool CInfoOverLap::Enable(bool on) {
    // A repeated call must not register a second time, nor remove what is not registered.
    if (enabled_ == on) {
        return true;
    }
    enabled_ = on;
    using DataHandler = Partsdeck::IPlayerMgrSet::DecodedFrameHandler;
    // Built from the same object and method for both directions, so the disconnect names the
    // handler that was connected.
    const DataHandler handler(this, &CInfoOverLap::OnPlayerData);
    if (on) {
        // The player is remembered because the window may show another one by the time of
        // disabling, and the disconnect has to go to the player that was joined. It is 0 when none
        // can be asked for.
        dataPlayer_ =
            players_ && !players_->GetActivePlayer.empty() ? players_->GetActivePlayer(nodeIndex_) : 0;
        // The drawing is added before the player data is connected, because incoming data is sent
        // on under drawingId_.
        if (memoryDraw_ && !memoryDraw_->AddMemoryDraw.empty()) {
            drawingId_ = memoryDraw_->AddMemoryDraw(
                nodeIndex_, Partsdeck::IMemoryDrawMgrSet::DrawFunction(this, &CInfoOverLap::DrawToMemory));
        }
        if (players_ && !players_->ConnectDecodedFrame.empty()) {
            players_->ConnectDecodedFrame(dataPlayer_, handler);
        }
        if (display_ && !display_->RegisterWinEventHandler.empty()) {
            display_->RegisterWinEventHandler(WinEventKeyOf(display_.get(), nodeIndex_), this);
        }
        return true;
    }
    if (memoryDraw_ && !memoryDraw_->RemoveMemoryDraw.empty()) {
        memoryDraw_->RemoveMemoryDraw(nodeIndex_, drawingId_);
    }
    if (players_ && !players_->DisconnectDecodedFrame.empty()) {
        players_->DisconnectDecodedFrame(dataPlayer_, handler);
    }
    if (display_ && !display_->UnregisterWinEventHandler.empty()) {
        display_->UnregisterWinEventHandler(WinEventKeyOf(display_.get(), nodeIndex_), this);
    }
    return true;
}

// Returns a copy, so callers can read and change it without holding the lock.
CInfoOverLap::DataList CInfoOverLap::Sensors() const {
    std::lock_guard<std::mutex> lock(listMutex_);
    return sensors_;
}

wpRect CInfoOverLap::ClientRect() const {
    return display_ && !display_->GetWindowClientRect.empty() ? display_->GetWindowClientRect(nodeIndex_)
                                                              : wpRect{0, 0, 0, 0};
}

wpRect CInfoOverLap::ScreenRect() const {
    return display_ && !display_->GetWindowDisplayRect.empty() ? display_->GetWindowDisplayRect(nodeIndex_)
                                                               : wpRect{0, 0, 0, 0};
}

// The list is sent after the lock is released: DrawToMemory takes the same mutex, and a drawing
// run from within the update would otherwise block on it.
void CInfoOverLap::Store(DataList list) {
    {
        std::lock_guard<std::mutex> lock(listMutex_);
        sensors_ = list;
    }
    SendToDrawing(list);
}

void CInfoOverLap::SendToDrawing(const DataList& list) {
    if (memoryDraw_ && !memoryDraw_->UpdateMemoryDraw.empty()) {
        // The wrapped type must stay DataList: DrawToMemory casts back to exactly this type and
        // draws nothing for another.
        const Foundation::Any data(list);
        memoryDraw_->UpdateMemoryDraw(nodeIndex_, drawingId_, &data);
    }
}

bool CInfoOverLap::OnPlayerData(int, char* data, long type, long length, long, void*) {
    constexpr long kMetadata = 5;
    if (type != kMetadata || data == nullptr) {
        return false;
    }
    // Without a positive length the data is read as text that ends with a zero byte.
    std::string text = length > 0 ? std::string(data, static_cast<size_t>(length)) : std::string(data);
    // A given length may include closing zero bytes; the text is cut at the first, so they do not
    // reach the JSON parser.
    const size_t end = text.find('\0');
    if (end != std::string::npos) {
        text.resize(end);
    }
    onAnalyseMetaData(text);
    return true;
}

void CInfoOverLap::onAnalyseMetaData(const std::string& text) {
    Json::Value root;
    // Text that cannot be read, or that has no events, leaves the present sensors on the screen. A
    // readable first event without sensor data clears them further down. Events after the first
    // are not looked at.
    if (!Foundation::ParseJson(text, root) || !root.isObject() || !root["Events"].isArray() ||
        root["Events"].empty()) {
        return;
    }
    const Json::Value& event = root["Events"][0];
    const bool report = event.isObject() && event["Code"] == "NodecrateComm" && event["Data"].isObject() &&
                        !event["Data"].empty() && event["Data"].isMember("RealtimeData");
    if (!report) {
        Store(DataList());
        return;
    }
    const Json::Value& list = event["Data"]["RealtimeData"];
    if (!list.isArray() || list.empty()) {
        Store(DataList());
        return;
    }
    // Each report replaces the whole list, so the old one is needed to carry over what the user
    // opened by clicking.
    const DataList previous = Sensors();
    const wpRect client = ClientRect();
    const float width = RectWidth(client);
    const float height = RectHeight(client);
    DataList sensors;
    for (const Json::Value& item : list) {
        if (!IsSensor(item)) {
            Foundation::WriteLogLevel4("Avcore", "invalid data:" + Foundation::WriteFastJson(item),
                                       "InfoOverLap", __LINE__, "Avcore::CInfoOverLap::onAnalyseMetaData");
            // One bad entry costs only itself; the rest of the report is still shown.
            continue;
        }
        DataNode node;
        node.deviceName = ToAnsi(item["DeviceName"].asString());
        node.channelName = ToAnsi(item["ChannelName"].asString());
        // The key is compared after both names were converted and cut, the form in which the old
        // nodes hold them. A sensor without a match starts with the defaults of DataNode.
        for (const DataNode& old : previous) {
            if (old.Key() == node.Key()) {
                node.fullNameShown = old.fullNameShown;
                node.boxShown = old.boxShown;
                break;
            }
        }
        const Json::Value& rect = item["Rect"];
        node.rect = wpRect{rect[0].asFloat(), rect[1].asFloat(), rect[2].asFloat(), rect[3].asFloat()};
        // The anchor is the marker's top left corner in window pixels: in a client area 1080 wide,
        // a left value of 4096 gives 1080 * 4096 / 8191, about 540.
        node.anchor = wpPoint{width * node.rect.left / kGrid, height * node.rect.top / kGrid};
        // Clickable part of a marker at full size, 20 wide and 14 high; DrawHeader replaces it in
        // a scaled window.
        node.markerArea =
            wpRect{node.anchor.x + 20, node.anchor.y + 54, node.anchor.x + 40, node.anchor.y + 68};
        node.textAlign = item["TextAlign"].asInt();
        node.alarm = item["AlarmEnable"].asBool();
        node.lines = SplitLines(item["Text"].asString());
        sensors.push_back(std::move(node));
    }
    Store(std::move(sensors));
}

bool CInfoOverLap::DrawToMemory(int nodeIndex, int, HDC dc, const Foundation::Any* data) {
    const DataList* held = data == nullptr ? nullptr : Foundation::any_cast<DataList>(data);
    if (held == nullptr) {
        return false;
    }
    // Drawing has to work on a copy: DrawHeader moves the anchor, and a moved anchor that was kept
    // would shift the marker further with each drawing.
    DataList list = *held;
    if (list.empty() || !display_ || display_->GetWindowRenderer.empty()) {
        return false;
    }
    Panekit::IWindowRender* surface = display_->GetWindowRenderer(nodeIndex, dc);
    const wpRect window = ScreenRect();
    {
        std::lock_guard<std::mutex> lock(listMutex_);
        lastWindow_ = window;
    }
    std::shared_ptr<Panekit::IVirtualImage> image;
    if (surface == nullptr ||
        !surface->CreateVirtualImage(&image, static_cast<int>(RectWidth(window)),
                                     static_cast<int>(RectHeight(window))) ||
        !image) {
        return false;
    }
    for (DataNode& sensor : list) {
        DrawNode(*image, sensor, window);
    }
    // Everything is drawn into the off-screen image first and reaches the window in one step.
    image->PaintTo(dc);
    std::lock_guard<std::mutex> lock(listMutex_);
    // The lock was free while drawing, so the kept list may have been replaced meanwhile. Areas
    // are matched by position and are written back only when the counts agree. The anchor is left
    // out, as the next drawing needs the original one.
    if (sensors_.size() == list.size()) {
        for (size_t i = 0; i < list.size(); ++i) {
            sensors_[i].labelArea = list[i].labelArea;
            sensors_[i].markerArea = list[i].markerArea;
        }
    }
    return true;
}

void CInfoOverLap::DrawNode(Panekit::IVirtualImage& image, DataNode& sensor, const wpRect& window) {
    Panekit::wpPen pen{};
    pen.red = 255;
    pen.green = 255;
    pen.blue = 255;
    pen.alpha = 1.0f;
    pen.size = SizesFor(window).fontSize;
    std::strcpy(pen.font, "Tahoma");
    // The header comes first because it moves the anchor to the point the box hangs from; the box
    // must then be measured before it is drawn, as its size is read from the sensor.
    DrawHeader(image, sensor, pen, window);
    if (sensor.boxShown) {
        MeasureInfoBox(image, sensor, pen, window);
        DrawInfoBox(image, sensor, pen, window);
    }
}

void CInfoOverLap::DrawHeader(Panekit::IVirtualImage& image, DataNode& sensor, const Panekit::wpPen& pen,
                              const wpRect& window) {
    const Sizes sizes = SizesFor(window);
    const float x = sensor.anchor.x;
    const float y = sensor.anchor.y;
    if (IsScaled(window)) {
        sensor.markerArea = wpRect{x + sizes.markerOffsetX, y + sizes.markerOffsetY,
                                   x + sizes.markerOffsetX + sizes.markerAreaWidth,
                                   y + sizes.markerOffsetY + sizes.markerAreaHeight};
    }
    const std::string marker = Picture(sensor.alarm ? "info_point_alarm.png" : "info_point.png");
    const std::string label = Picture(sensor.alarm ? "info_header_alarm.png" : "info_header.png");
    int sourceX = 0;
    int sourceY = 0;
    image.DrawImage(marker.c_str(), wpRect{x, y, x + sizes.markerWidth, y + sizes.markerHeight}, &sourceX,
                    &sourceY);
    // Integer halves and sixths: a marker of 62 x 75 puts the label 31 to the right of and 12
    // below its corner, so it starts behind the marker's middle.
    float labelLeft = std::trunc(x + static_cast<float>(sizes.markerWidth / 2));
    const float labelTop = std::trunc(y + static_cast<float>(sizes.markerHeight / 6));
    const std::string name = ToUtf8(sensor.deviceName);
    std::string shown = name;
    float textWidth = 0;
    float textHeight = 0;
    image.MeasureText(&pen, name.c_str(), &textWidth, &textHeight);
    float labelWidth = static_cast<float>(sizes.labelWidth);
    // A name wider than the label is either shown whole, on a label widened to the text and begun
    // further left, or shortened with dots. A name that fits looks the same in both states.
    if (textWidth > static_cast<float>(sizes.labelWidth)) {
        if (sensor.fullNameShown) {
            labelLeft = std::trunc(x + static_cast<float>(sizes.markerWidth / 10));
            labelWidth = textWidth;
        } else {
            // The first cut counts 12 bytes of the ANSI name. If nothing comes back from the
            // conversion, the UTF-8 name is cut instead, at a character boundary.
            shown = ToUtf8(sensor.deviceName.substr(0, 12));
            if (shown.empty()) {
                shown = CutUtf8(name, 12);
            }
            shown += "...";
        }
    }
    wpRect labelRect{labelLeft, labelTop, labelLeft + 40 + labelWidth, labelTop + sizes.labelHeight};
    image.DrawImage(label.c_str(), labelRect, &sourceX, &sourceY);
    image.DrawText(
        Panekit::wpPoint{std::trunc(x + sizes.markerWidth + 2), std::trunc(y + sizes.labelHeight / 2)}, &pen,
        shown.c_str(), 1);
    // The click area starts near the marker's right edge instead of at the label's own left,
    // because OnLButtonUp tests the label first and would otherwise take clicks meant for the
    // marker.
    sensor.labelArea = wpRect{x + 0.9f * sizes.markerWidth, labelRect.top, labelRect.right, labelRect.bottom};
    const int out = RectOutCode(labelRect, window);
    if ((out & 2) != 0) {
        ClampRectInside(labelRect, window);
        sensor.markerArea.left = labelRect.left + sizes.markerOffsetX;
        sensor.markerArea.right = sensor.markerArea.left + sizes.markerAreaWidth;
    }
    if ((out & 1) != 0) {
        ClampRectInside(labelRect, window);
        sensor.markerArea.top = labelRect.top + sizes.markerOffsetY;
        sensor.markerArea.bottom = sensor.markerArea.top + sizes.markerAreaHeight;
    }
    // From here on the anchor is the marker's middle and the label's top, which DrawInfoBox
    // measures its offsets from.
    sensor.anchor = wpPoint{x + static_cast<float>(sizes.markerWidth) / 2, labelRect.top};
}

void CInfoOverLap::MeasureInfoBox(Panekit::IVirtualImage& image, DataNode& sensor, const Panekit::wpPen& pen,
                                  const wpRect& window) {
    if (sensor.lines.empty()) {
        return;
    }
    int margin = 40;
    int gap = 10;
    ScalePair(margin, gap, window, kReference, 2, 2);
    float widest = 0;
    float total = 0;
    for (const std::string& line : sensor.lines) {
        float width = 0;
        float height = 0;
        image.MeasureText(&pen, line.c_str(), &width, &height);
        total += height + static_cast<float>(gap);
        widest = std::max(widest, width);
    }
    // The gap after the last line is taken off again. Two lines of 100 x 30 at full size give 2 *
    // (30 + 10) = 80, so the box is 100 + 40 = 140 wide and 80 + 40 - 10 = 110 high.
    sensor.boxWidth = static_cast<int>(widest) + margin;
    sensor.boxHeight = static_cast<int>(total) + margin - gap;
}

void CInfoOverLap::DrawInfoBox(Panekit::IVirtualImage& image, DataNode& sensor, const Panekit::wpPen& pen,
                               const wpRect& window) {
    int offsetX = 20;
    int offsetY = 55;
    ScalePair(offsetX, offsetY, window, kBoxOffsetReference, 2, 2);
    // These must be the same margin and gap as in MeasureInfoBox, or the lines no longer fit the
    // measured box.
    int margin = 40;
    int gap = 10;
    ScalePair(margin, gap, window, kReference, 2, 2);
    const float x = sensor.anchor.x;
    const float y = sensor.anchor.y;
    wpRect box{std::trunc(x + offsetX), std::trunc(y + offsetY), 0, 0};
    box.right = box.left + sensor.boxWidth;
    box.bottom = box.top + sensor.boxHeight;
    wpPoint text{box.left + margin / 2, box.top + margin / 2};
    const int out = RectOutCode(box, window);
    // A box that leaves the window sideways opens to the left of the anchor instead. With the
    // anchor at 1000 and a width of 140 it would span 1020 to 1160; in a window ending at 1080 it
    // moves to 860 to 1000.
    if ((out & 2) != 0) {
        box.right = std::trunc(x);
        box.left = box.right - sensor.boxWidth;
        text.x = std::trunc(box.left + margin / 2);
    }
    // A box that leaves the window vertically opens upwards, its bottom edge 4 pixels above the
    // anchor. The text start moves along in both cases.
    if ((out & 1) != 0) {
        box.top = std::trunc(y - sensor.boxHeight) - 4;
        box.bottom = box.top + sensor.boxHeight;
        text.y = std::trunc(box.top + margin / 2);
    }
    const std::string picture = Picture(sensor.alarm ? "info_alarm.png" : "info.png");
    int sourceX = 0;
    int sourceY = 0;
    image.DrawImage(picture.c_str(), box, &sourceX, &sourceY);
    for (const std::string& line : sensor.lines) {
        image.DrawText(Panekit::wpPoint{text.x, text.y}, &pen, line.c_str(), 1);
        float width = 0;
        float height = 0;
        image.MeasureText(&pen, line.c_str(), &width, &height);
        // Steps down by the height of this line, so lines of different heights do not overlap.
        text.y += height + gap;
    }
}

bool CInfoOverLap::AcceptLButtonUp(int, WinEventArgs*, int*, int*) {
    return enabled_;
}

int CInfoOverLap::OnLButtonUp(WinEventArgs* event, int) {
    if (event == nullptr) {
        return 1;
    }
    // The areas in this copy are those of the last drawing whose list matched the kept one.
    DataList list = Sensors();
    const float x = static_cast<float>(event->x);
    const float y = static_cast<float>(event->y);
    for (DataNode& sensor : list) {
        // A click on the label flips both states independently. If the marker had opened the box
        // while the name was short, this click closes the box and shows the full name.
        if (Contains(sensor.labelArea, x, y)) {
            sensor.boxShown = !sensor.boxShown;
            sensor.fullNameShown = !sensor.fullNameShown;
            Store(std::move(list));
            return 1;
        }
        if (Contains(sensor.markerArea, x, y)) {
            sensor.boxShown = !sensor.boxShown;
            // The list is moved away here, so the loop must end at once; a click therefore changes
            // one sensor, the first in list order where areas overlap.
            Store(std::move(list));
            return 1;
        }
    }
    return 1;
}

}  // namespace Avcore
