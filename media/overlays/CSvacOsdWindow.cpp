/*
 * Follows the frames of one play port and, while they report encoding 13, keeps the latest text
 * items of the stream and draws them over the video. SetDemuxWatch registers the frame callback,
 * OnDemuxFrame turns the display on or off, and SetDisplay connects or disconnects the data and
 * draw handlers. OnStreamData then parses each accepted record into the shared item list, from
 * which Draw takes a copy. Where both locks are needed, the display mutex is taken before the item
 * mutex; keep that order.
 */
#include "media/overlays/CSvacOsdWindow.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "framework/ComponentHelpers.h"
#include "media/core/DrawnPacketBound.h"
#include "media/overlays/PlayLibraryOps.h"

namespace Avcore {

namespace {

// Byte offsets within one plain-form item. The text runs from 175808 to the item's end at 176056,
// which leaves 248 bytes.
constexpr int kItemFlags = 0;
constexpr int kItemAlignment = 175795;
constexpr int kItemFontSize = 175796;
constexpr int kItemY = 175798;
constexpr int kItemX = 175800;
constexpr int kItemText = 175808;
constexpr int kShownBit = 8;
// Layout of the pointer form: 23 records of 36 bytes from offset 2460 end at 3288, exactly
// kPointerFormLength.
constexpr int kCountOffset = 2448;
constexpr int kRecordsOffset = 2460;
constexpr int kRecordSize = 36;
// A pointer-form text is read at most this far: an item holds no more anyway.
constexpr size_t kMaxPointerText = SvacOsdItem::kLines * SvacOsdItem::kLineSize;

// Copies the bytes because a field may lie unaligned: the first text pointer is at 2460 + 24 =
// 2484, not a multiple of 8. The caller must know that the block reaches past the field.
template <class T>
T Read(const char* data, size_t offset) {
    T value{};
    std::memcpy(&value, data + offset, sizeof(T));
    return value;
}

// Splits at "\n" into the item's 256-byte slots; false for an empty text.
bool FillItem(SvacOsdItem& item, const std::string& text) {
    if (text.empty()) {
        return false;
    }
    size_t start = 0;
    int count = 0;
    // The test is <= so that a closing newline yields one more, empty line: "a\n" gives "a" and
    // "". Lines beyond kLines are dropped, and one line keeps at most 255 bytes.
    while (start <= text.size() && count < SvacOsdItem::kLines) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        const size_t length = std::min<size_t>(end - start, SvacOsdItem::kLineSize - 1);
        std::memcpy(item.lines[count], text.data() + start, length);
        item.lines[count][length] = '\0';
        ++count;
        if (end == text.size()) {
            break;
        }
        start = end + 1;
    }
    item.lineCount = count;
    return true;
}

// The zero fill leaves unused lines as empty strings. The pointer holds only until the next item
// is added, since the vector may move its contents.
SvacOsdItem* NewItem(std::vector<SvacOsdItem>& items) {
    items.emplace_back();
    std::memset(&items.back(), 0, sizeof(SvacOsdItem));
    return &items.back();
}

// The result is at least 1 for any byte, so WrapLine always moves forward. A lead byte of 0xE4
// gives 3.
size_t Utf8Length(unsigned char lead) {
    return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

// The user pointer is the window that SetDemuxWatch passed along with this callback.
void DemuxCallback(int, const char*, int, const void* frameInfo, const void* extraInfo, void* user) {
    if (user != nullptr) {
        static_cast<CSvacOsdWindow*>(user)->OnDemuxFrame(frameInfo, extraInfo);
    }
}

}  // namespace

CSvacOsdWindow::CSvacOsdWindow(const ComponentContext* context, int nodeIndex) : nodeIndex_(nodeIndex) {
    if (context != nullptr) {
        // The context must be copied before the queries below, which look the interfaces up
        // through the copy.
        ComponentContext::CopyFrom(context_, *context);
    }
    display_ = Foundation::QueryInterfaceSetOf<Partsdeck::IMultiNodeDisplayMgrSet>(&context_, "");
    customer_ = Foundation::QueryInterfaceSetOf<Partsdeck::ICustomerInfoSet>(&context_, "");
    players_ = Foundation::QueryInterfaceSetOf<Partsdeck::IPlayerMgrSet>(&context_, "");
}

CSvacOsdWindow::~CSvacOsdWindow() {
    // The watch ends first; in the other order a frame arriving in between could connect the
    // handlers again to a window that is going away.
    SetDemuxWatch(false);
    SetDisplay(false);
}

int CSvacOsdWindow::ActivePlayer() {
    return players_ && !players_->GetActivePlayer.empty() ? players_->GetActivePlayer(nodeIndex_) : 0;
}

bool CSvacOsdWindow::WrapsLines() {
    const char* field =
        customer_ && !customer_->GetProductField.empty() ? customer_->GetProductField() : nullptr;
    return field != nullptr && (std::strcmp(field, "Camera") == 0 || std::strcmp(field, "ZORA") == 0);
}

void CSvacOsdWindow::SetDemuxWatch(bool on) {
    if (on) {
        // The player and the wrapping choice are stored before the callback is registered, because
        // its first frame may already reach SetDisplay, which reads both.
        player_ = ActivePlayer();
        wraps_ = WrapsLines();
        const int port = players_ && !players_->GetPlayPort.empty() ? players_->GetPlayPort(player_) : -1;
        if (port >= 0) {
            PlayLibraryOps::SetDemuxCallBack(&context_, port, &DemuxCallback, this);
            watchedPort_ = port;
        }
    } else if (watchedPort_ >= 0) {
        // Clears the callback on the port it was set on, not on the port the player has now.
        PlayLibraryOps::SetDemuxCallBack(&context_, watchedPort_, nullptr, this);
        watchedPort_ = -1;
    }
}

void CSvacOsdWindow::OnDemuxFrame(const void* frameInfo, const void* extraInfo) {
    if (frameInfo == nullptr || extraInfo == nullptr) {
        return;
    }
    const char* frame = static_cast<const char*>(frameInfo);
    const char* extra = static_cast<const char*>(extraInfo);
    // Frames that fail this test leave the display as it is; the others switch it on or off by the
    // value at offset 8.
    if (Read<int32_t>(frame, 0) == 1 && Read<int32_t>(extra, 28) == 0) {
        SetDisplay(Read<int32_t>(frame, 8) == 13);
    }
}

bool CSvacOsdWindow::IsOn() {
    std::lock_guard<std::mutex> lock(displayMutex_);
    return on_;
}

bool CSvacOsdWindow::SetDisplay(bool on) {
    std::lock_guard<std::mutex> displayLock(displayMutex_);
    // Qualifying frames call this again and again; the early return keeps the handlers from being
    // connected twice.
    if (on == on_) {
        return true;
    }
    on_ = on;
    // Switching off uses the player that was connected, since player_ may have been changed by a
    // later SetDemuxWatch.
    const int player = on ? player_.load() : connectedPlayer_;
    connectedPlayer_ = player;
    if (!players_) {
        return true;
    }
    // Delegates made from the same object and method compare equal, so one built afresh here can
    // name the handler connected earlier.
    const Partsdeck::IPlayerMgrSet::StreamDataHandler data(this, &CSvacOsdWindow::OnStreamData);
    // The variant connected is the one disconnected.
    const Partsdeck::IPlayerMgrSet::DrawHandler draw =
        !on      ? connectedDraw_
        : wraps_ ? Partsdeck::IPlayerMgrSet::DrawHandler(this, &CSvacOsdWindow::OnDrawWrapped)
                 : Partsdeck::IPlayerMgrSet::DrawHandler(this, &CSvacOsdWindow::OnDraw);
    connectedDraw_ = draw;
    if (on) {
        if (!players_->ConnectStreamData.empty()) {
            players_->ConnectStreamData(player, data);
        }
        if (!players_->ConnectDraw.empty()) {
            players_->ConnectDraw(player, draw, nullptr);
        }
    } else {
        if (!players_->DisconnectStreamData.empty()) {
            players_->DisconnectStreamData(player, data);
        }
        if (!players_->DisconnectDraw.empty()) {
            players_->DisconnectDraw(player, draw);
        }
        // Dropping the items keeps old text from showing when the display is next switched on.
        std::lock_guard<std::mutex> lock(itemsMutex_);
        items_.clear();
    }
    return true;
}

std::vector<SvacOsdItem> CSvacOsdWindow::Items() {
    std::lock_guard<std::mutex> lock(itemsMutex_);
    return items_;
}

// A record of the plain form holds as many items at most as the pointer form can list; a longer one
// is dropped and counted before it is read.
bool CSvacOsdWindow::ParseStreamData(const SvacStreamRecord& record, std::vector<SvacOsdItem>& items) {
    // One bound serves all windows, as it is a static local. Its limit is 23 * 176056 = 4049288
    // bytes. Negative lengths are refused before Admit sees them.
    static DrawnPacketBound bound("SVAC OSD records", static_cast<std::size_t>(kMaxRecords) * kItemSize);
    items.clear();
    if (record.data == nullptr || record.length < 0 || !bound.Admit(record.length)) {
        return false;
    }
    // Type and length must both match; a record of this type with another length is tried as the
    // plain form below.
    if (record.type == kPointerFormType && record.length == kPointerFormLength) {
        // The device's count is kept to what the block can hold.
        const int count = std::clamp(Read<int32_t>(record.data, kCountOffset), 0, kMaxRecords);
        for (int i = 0; i < count; ++i) {
            // The last possible record, i = 22, starts at 2460 + 792 = 3252 and ends with the
            // block at 3288.
            const size_t base = kRecordsOffset + static_cast<size_t>(kRecordSize) * i;
            const char* text = Read<const char*>(record.data, base + 24);
            // The text is checked before an item is made, so a record without text leaves no empty
            // entry in the list.
            if (text == nullptr || *text == '\0') {
                continue;
            }
            SvacOsdItem* item = NewItem(items);
            item->alignment = Read<int32_t>(record.data, base);
            item->fontSize = Read<int32_t>(record.data, base + 4);
            item->y = Read<int32_t>(record.data, base + 12);
            item->x = Read<int32_t>(record.data, base + 16);
            FillItem(*item, std::string(text, strnlen(text, kMaxPointerText)));
        }
        return true;
    }
    // Only whole items are accepted. A length of 0 that gets this far passes and gives an empty
    // list with true, which clears what is shown.
    if (record.length % kItemSize != 0) {
        return false;
    }
    for (int offset = 0; offset < record.length; offset += kItemSize) {
        const char* data = record.data + offset;
        if ((static_cast<unsigned char>(data[kItemFlags]) & kShownBit) == 0) {
            continue;
        }
        // The text ends with the item.
        const std::string text(data + kItemText, strnlen(data + kItemText, kItemTextSize));
        if (text.empty()) {
            continue;
        }
        SvacOsdItem* item = NewItem(items);
        // This form stores alignment and font size as single unsigned bytes and the position as
        // 16-bit values, where the pointer form has 32-bit integers throughout.
        item->alignment = static_cast<unsigned char>(data[kItemAlignment]);
        item->fontSize = static_cast<unsigned char>(data[kItemFontSize]);
        item->y = Read<uint16_t>(data, kItemY);
        item->x = Read<uint16_t>(data, kItemX);
        FillItem(*item, text);
    }
    return true;
}

bool CSvacOsdWindow::OnStreamData(int player, long, void* record, long) {
    if (record == nullptr || player != player_.load()) {
        return true;
    }
    // Parsing fills a local list outside the lock, and only the swap is guarded. A refused record
    // keeps the old items; an accepted one without visible text removes them. The replaced list is
    // freed after the lock is released.
    std::vector<SvacOsdItem> items;
    if (ParseStreamData(*static_cast<const SvacStreamRecord*>(record), items)) {
        std::lock_guard<std::mutex> lock(itemsMutex_);
        items_.swap(items);
    }
    return true;
}

// With width 100, unit 10 and characters 10 wide, a line of 9 measures 90 and stays whole. A line
// of 12 is split, and a piece grows while 100 > 20 + its width, so the pieces hold 7 and 5
// characters.
std::vector<std::string> CSvacOsdWindow::WrapLine(const std::string& line, float width, float unit,
                                                  const Measure& measure) {
    if (measure(line) < width) {
        return {line};
    }
    std::vector<std::string> pieces;
    std::string piece;
    for (size_t i = 0; i < line.size();) {
        // A character cut off at the end of the line is limited to the bytes that remain.
        const size_t length = std::min(Utf8Length(static_cast<unsigned char>(line[i])), line.size() - i);
        const std::string character = line.substr(i, length);
        // An empty piece takes its character without measuring, so one that is too wide alone
        // still gets a piece of its own.
        if (piece.empty() || width > 2 * unit + measure(piece + character)) {
            piece += character;
        } else {
            pieces.push_back(piece.substr(0, SvacOsdItem::kLineSize - 1));
            piece = character;
        }
        i += length;
    }
    if (!piece.empty()) {
        pieces.push_back(piece.substr(0, SvacOsdItem::kLineSize - 1));
    }
    return pieces;
}

// SetDisplay picks this or OnDrawWrapped when it connects, so the wrapping choice is fixed until
// the display is switched off.
bool CSvacOsdWindow::OnDraw(int nodeIndex, long port, HDC dc) {
    return Draw(nodeIndex, port, dc, false);
}

bool CSvacOsdWindow::OnDrawWrapped(int nodeIndex, long port, HDC dc) {
    return Draw(nodeIndex, port, dc, true);
}

namespace {

// Measures texts in one pen for the wrapping step.
struct PenMeasure {
    // These pointers are borrowed from Draw, and the delegate made there refers to this object, so
    // both must outlive the WrapLine call.
    Panekit::IWindowRender* render;
    HDC dc;
    const wpRect* rect;
    const Panekit::wpPen* pen;
    float Width(const std::string& text) {
        float w = 0;
        float h = 0;
        render->MeasureText(dc, rect, pen, text.c_str(), &w, &h);
        return w;
    }
};

}  // namespace

bool CSvacOsdWindow::Draw(int nodeIndex, long port, HDC dc, bool wrapped) {
    if (nodeIndex != nodeIndex_) {
        return true;
    }
    const std::vector<SvacOsdItem> items = Items();
    if (items.empty()) {
        return true;
    }
    Panekit::IWindowRender* render = display_ && !display_->GetWindowRenderer.empty()
                                         ? display_->GetWindowRenderer(nodeIndex_, dc)
                                         : nullptr;
    wpRect rect = display_ && !display_->GetWindowDisplayRect.empty()
                      ? display_->GetWindowDisplayRect(nodeIndex_)
                      : wpRect{0, 0, 0, 0};
    // A window rectangle of 10 or less on either side is replaced by a large one, so wrapping
    // still has a width to work with.
    if (wrapped && (rect.right - rect.left <= 10 || rect.bottom - rect.top <= 10)) {
        rect = wpRect{0, 0, 8191, 8191};
    }
    const float width = rect.right - rect.left;
    const float height = rect.bottom - rect.top;
    int videoWidth = 0;
    int videoHeight = 0;
    // The video size is the divisor for positions and font sizes below, so nothing is drawn
    // without a positive one.
    if (PlayLibraryOps::QueryVideoSize(&context_, static_cast<int>(port), &videoWidth, &videoHeight) == 0 ||
        videoWidth <= 0 || videoHeight <= 0) {
        return false;
    }
    if (render == nullptr) {
        return true;
    }
    for (const SvacOsdItem& item : items) {
        // Positions go from video pixels to window units: x = 960 in a video 1920 wide lands at
        // 320 in a window 640 wide.
        float x = static_cast<float>(item.x) * width / videoWidth;
        float y = static_cast<float>(item.y) * height / videoHeight;
        Panekit::wpPen pen{
            255, 255, 255, 1.0f, static_cast<float>(item.fontSize) * width / videoWidth, "DroidSerif"};
        // The pen size follows the window's width but the line step its height. Font size 54 of a
        // 1920 by 1080 video in a 960 by 270 window gives a pen of 27 and a step of 13.5.
        const float step = static_cast<float>(item.fontSize) * height / videoHeight;
        PenMeasure measure{render, dc, &rect, &pen};
        std::vector<std::string> lines;
        // The width of "1" serves as side margin when wrapping; otherwise the margin is zero.
        const float unit = wrapped ? measure.Width("1") : 0.0f;
        for (int i = 0; i < item.lineCount && i < SvacOsdItem::kLines; ++i) {
            const std::string line(item.lines[i], strnlen(item.lines[i], SvacOsdItem::kLineSize));
            if (!wrapped) {
                lines.push_back(line);
                continue;
            }
            for (const std::string& piece :
                 WrapLine(line, width, unit, Measure(&measure, &PenMeasure::Width))) {
                // Pieces count against the same limit as lines, so the rest of a heavily wrapped
                // item is dropped.
                if (lines.size() < static_cast<size_t>(SvacOsdItem::kLines)) {
                    lines.push_back(piece);
                }
            }
        }
        if (lines.empty()) {
            continue;
        }
        // The first pass finds one left and one right edge for the whole block. Unwrapped, a text
        // 100 wide at x = 600 in a window of 640 moves left to 541, and the right edge becomes
        // 639.
        float left = std::trunc(x);
        float right = 0;
        float blockHeight = 0;
        for (size_t i = 0; i < lines.size(); ++i) {
            float w = 0;
            float h = 0;
            render->MeasureText(dc, &rect, &pen, lines[i].c_str(), &w, &h);
            const float edge = x + w + unit;
            right = std::max(right, edge);
            if (edge > width) {
                left = std::min(left, wrapped ? std::max(unit, std::trunc(width - w - unit))
                                              : std::max(1.0f, std::trunc(width - w + 1)));
            }
            // The last line counts with its full height: three lines with step 20 and height 24
            // make 20 + 20 + 24 = 64.
            blockHeight += i + 1 < lines.size() ? step : std::max(h, step);
        }
        if (right > width) {
            right = wrapped ? width - unit : width - 1;
        }
        if (wrapped) {
            left = std::max(left, unit);
        }
        if (y + blockHeight > height) {
            // This puts the block's bottom 2 above the window's: height 360 and block 64 give y =
            // 294.
            y -= y + blockHeight - height + 2;
        }
        // Alignment 1 hangs the lines from the shared right edge and goes with format 2; other
        // values start at the left edge.
        const int format = item.alignment == 1 ? 2 : 0;
        for (const std::string& line : lines) {
            float w = 0;
            float h = 0;
            render->MeasureText(dc, &rect, &pen, line.c_str(), &w, &h);
            const float lineHeight = std::max(h, step);
            const float boxLeft = item.alignment == 1 ? right - w : left;
            const float boxRight = item.alignment == 1 ? right : left + w;
            // The black copy is drawn first and the white text one unit right and down over it;
            // swapped, the shadow would cover the text.
            Panekit::wpPen shadow = pen;
            shadow.red = shadow.green = shadow.blue = 0;
            render->DrawTextInBox(dc, &rect, Panekit::wpPoint{boxLeft, y},
                                  Panekit::wpPoint{boxRight, y + lineHeight}, &shadow, line.c_str(), format,
                                  0, 0);
            render->DrawTextInBox(dc, &rect, Panekit::wpPoint{boxLeft + 1, y + 1},
                                  Panekit::wpPoint{boxRight + 1, y + lineHeight + 1}, &pen, line.c_str(),
                                  format, 0, 0);
            y += step;
        }
    }
    return true;
}

}  // namespace Avcore
