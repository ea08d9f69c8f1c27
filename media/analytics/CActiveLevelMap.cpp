/*
 * Turns a device's per-group statistics into bars over a video frame. FetchValues asks the device
 * and decodes the binary reply; ShowFetched then grabs the frame, draws the bars into it, writes
 * the bitmap, labels the file and puts the picture over the window. The waiting and the posted
 * request share both halves: FetchValues is static and touches no member, so it can run on another
 * thread, while ShowFetched works on the members. node_ selects the window for frame, element and
 * mouse events, and header_ and pixels_ keep the last frame for saving. The interface pointers
 * stay null until ImplComLoaded.
 */
#include "media/analytics/CActiveLevelMap.h"

#include <algorithm>
#include <cstring>

#include "framework/CComMethod.h"
#include "framework/ComponentHelpers.h"
#include "framework/JsonText.h"
#include "framework/MethodRegistry.h"
#include "interfaces/DeviceCallLater.h"
#include "interfaces/SetDeviceLine.h"
#include "interfaces/WindowViewRects.h"
#include "media/analytics/CHeatMapCtrl.h"
#include "media/analytics/HeatMapImage.h"
#include "media/analytics/PortSnapshot.h"
#include "media/core/WinEventKey.h"
#include "media/core/utils/PathParts.h"
#include "media/players/PlayLibrary.h"
#include "platform/FileUtf8.h"

namespace Avcore {
namespace {

constexpr std::uint8_t kOutline[3] = {226, 173, 43};  // blue, green, red

}  // namespace

CActiveLevelMap::CActiveLevelMap(const ComponentContext* context) {
    // bindings_ was constructed with context_ while that was still empty, so the copy has to come
    // before the first registration below. A null context leaves it empty.
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    using C = CActiveLevelMap;
    // Page method "EnableActiveLevelMap": the activity map over the selected window (bEnable) or not; true.
    bindings_.RegisterMethod("EnableActiveLevelMap", 0, Foundation::MakeComMethod(this, &C::EnableActiveLevelMap, "bEnable"));
    // Page method "CreateActiveLevelMap": draws the activity of channel from beginTime to endTime in groupcnt groups of type as bars over a frame of the selected window and saves it; answered later, once the device's part is back: the picture's path, or "".
    bindings_.RegisterMethod("CreateActiveLevelMap", Foundation::kIdInParamsLevel,
                             Foundation::MakeComMethod(this, &C::CreateActiveLevelMapLater, "beginTime", "endTime",
                                                       "groupcnt", "type", "channel", "id"));
    // Page method "CreateActiveLevelMap" (beginTime, endTime, groupcnt, type, channel): the same for a caller that waits (the page host, the older interface).
    bindings_.RegisterMethod("CreateActiveLevelMap", 0,
                             Foundation::MakeComMethod(this, &C::CreateActiveLevelMap, "beginTime", "endTime",
                                                       "groupcnt", "type", "channel"));
    // Page method "SaveActiveLevelMap": writes the last activity map into filePath as a bitmap; false without one or for a path outside the page folders.
    bindings_.RegisterMethod("SaveActiveLevelMap", 0, Foundation::MakeComMethod(this, &C::SaveActiveLevelMap, "filePath"));
    bindings_.Connect("ImplComLoaded", fastdelegate::FastDelegate0<>(this, &C::OnImplComLoaded));
    // The window registration is given up here already; joined_ is then false, so the destructor's
    // LetGo does nothing more.
    bindings_.Connect("ImplComPreRelease", fastdelegate::FastDelegate0<>(this, &C::OnPreRelease));
}

CActiveLevelMap::~CActiveLevelMap() {
    // The flag falls first: a posted request carries alive_ along, and its completion uses this
    // object.
    alive_->store(false);
    bindings_.Release();
    LetGo();
}

// No window keeps calling a controller that is gone.
void CActiveLevelMap::LetGo() {
    // joined_ is true only after a successful registration, which makes repeated calls harmless.
    // The key is computed from node_, so this must run before node_ moves to another window, or
    // the old window's registration would stay.
    if (joined_ && display_ && !display_->UnregisterWinEventHandler.empty()) {
        display_->UnregisterWinEventHandler(WinEventKeyOf(display_.get(), node_), this);
    }
    joined_ = false;
}

void CActiveLevelMap::OnImplComLoaded() {
    display_ = Foundation::QueryInterfaceSetOf<Partsdeck::IMultiNodeDisplayMgrSet>(&context_, "");
    players_ = Foundation::QueryInterfaceSetOf<Partsdeck::IPlayerMgrSet>(&context_, "");
    customer_ = Foundation::QueryInterfaceSetOf<Partsdeck::ICustomerInfoSet>(&context_, "");
    devices_ = Foundation::QueryInterfaceSetOf<Partsdeck::IRemoteDeviceMgrSet>(&context_, "");
    deviceManager_ = Foundation::QueryInterfaceSetOf<Partsdeck::IDeviceManagerSet>(&context_, "");
    files_ = Foundation::QueryInterfaceSetOf<Partsdeck::ILocalFileSystemSet>(&context_, "");
    // OnRegionChange is connected only now, when display_ has been looked up.
    bindings_.Connect("videoPlayWinRegionChangeSignal",
                      fastdelegate::FastDelegate2<int, const wpRect&>(this, &CActiveLevelMap::OnRegionChange));
}

int CActiveLevelMap::MapWindow() {
    // The first window of node 0 is looked up once and then kept in node_, so later calls return
    // the same window until an enable replaces it. Without a display the result stays -1.
    if (node_ < 0 && display_ && !display_->GetWindowId.empty()) {
        node_ = display_->GetWindowId(0, 0);
    }
    return node_;
}

int CActiveLevelMap::LoginHandle() const {
    // 0 stands for no login, also when the device manager or its method is missing.
    return deviceManager_ && !deviceManager_->GetLastLoginResult.empty() ? deviceManager_->GetLastLoginResult()
                                                                         : 0;
}

bool CActiveLevelMap::EnableActiveLevelMap(bool bEnable) {
    enabled_ = bEnable;
    if (display_ && !display_->GetSelectedWindowId.empty()) {
        // Leave the old window before node_ changes, since LetGo derives the key from node_. With
        // window 3 registered and window 5 selected, 3 is released first and 5 is registered
        // below.
        LetGo();
        node_ = display_->GetSelectedWindowId();
    }
    if (!display_) {
        return true;
    }
    const int key = WinEventKeyOf(display_.get(), MapWindow());
    if (bEnable) {
        joined_ = !display_->RegisterWinEventHandler.empty() && display_->RegisterWinEventHandler(key, this);
    } else {
        LetGo();
        // The element pointer is kept after a disable, only emptied and hidden. Clearing shown_
        // stops OnRegionChange from placing it again.
        if (element_ != nullptr) {
            element_->Place(0, 0, 0, 0);
            const HWND window = display_->GetWindowHandle.empty() ? nullptr : display_->GetWindowHandle(node_);
            element_->SetPicture(nullptr, 0, 0, 0, ".bmp", window);
            element_->Show(false);
        }
        shown_ = false;
    }
    return true;
}

int CActiveLevelMap::LabelSize(int count) {
    // More groups mean narrower bars and so smaller digits. The limits belong to the larger size:
    // 16 groups give 20, 17 to 32 give 18, 33 to 64 give 14, and 65 or more give 10.
    return count > 64 ? 10 : count > 32 ? 14 : count > 16 ? 18 : 20;
}

std::vector<int> CActiveLevelMap::ReadValues(const std::uint8_t* reply, int size, int groups) {
    std::vector<int> values;
    if (reply == nullptr || size < 8) {
        return values;
    }
    // Bytes are put together low byte first, whatever the alignment of the buffer or the byte
    // order of the host: 10 01 00 00 in hex becomes 0x110, which is 272.
    auto u32 = [&](int at) {
        return static_cast<std::uint32_t>(reply[at]) | static_cast<std::uint32_t>(reply[at + 1]) << 8 |
               static_cast<std::uint32_t>(reply[at + 2]) << 16 | static_cast<std::uint32_t>(reply[at + 3]) << 24;
    };
    // The group count lies at offset 4 and the values follow from offset 8, four bytes each. A
    // count other than the requested one rejects the whole reply.
    const std::uint32_t count = u32(4);
    if (groups <= 0 || count != static_cast<std::uint32_t>(groups) || (count & 0x80000000u) != 0) {
        return values;
    }
    // The count is what the reply claims, so reading is also limited by the bytes present. With a
    // count of 5 and a size of 20, (20 - 8) / 4 = 3 values are read, and the result is shorter
    // than the requested groups. The size check above keeps the subtraction from going negative.
    const std::uint32_t held = std::min<std::uint32_t>(count, static_cast<std::uint32_t>((size - 8) / 4));
    for (std::uint32_t i = 0; i < held; ++i) {
        values.push_back(static_cast<std::int32_t>(u32(8 + 4 * static_cast<int>(i))));
    }
    return values;
}

bool CActiveLevelMap::DrawBars(std::uint8_t* pixels, int width, int height, int bits, const std::vector<int>& values,
                               int maximum) {
    if (pixels == nullptr || width <= 0 || height <= 0 || (bits != 24 && bits != 32) || values.empty() ||
        maximum <= 0) {
        return false;
    }
    const int px = bits / 8;
    const int count = static_cast<int>(values.size());
    // The integer division leaves the remainder free at the right edge: 704 pixels for 24 values
    // give bars of 29, and the last 8 columns stay untouched. With more values than pixels the
    // width is 0 and the column loop draws nothing.
    const int barWidth = width / count;
    for (int i = 0; i < count; ++i) {
        const int value = values[static_cast<std::size_t>(i)];
        if (value <= 0) {
            continue;
        }
        // The largest value fills a third of the height and the others scale to it. For a height
        // of 576, a maximum of 100 and a value of 50, n is 192 * 50 / 100 = 96 rows. The product
        // is taken in 64 bits because device values can be large enough to overflow an int.
        const int n = static_cast<int>(static_cast<std::int64_t>(height / 3) * value / maximum);
        const int first = i * barWidth;
        const int last = (i + 1) * barWidth - 1;
        for (int j = 0; j < n; ++j) {
            // Row 0 is the bottom of the picture, so the colour runs from (87, 63, 43) at the foot
            // towards (164, 118, 56) at the top. n is at least 1 inside this loop, so the division
            // cannot be by zero.
            const std::uint8_t colour[3] = {static_cast<std::uint8_t>(87 + 77 * j / n),
                                            static_cast<std::uint8_t>(63 + 55 * j / n),
                                            static_cast<std::uint8_t>(43 + 13 * j / n)};
            for (int x = first; x <= last; ++x) {
                std::uint8_t* p = pixels + (static_cast<std::size_t>(j) * width + x) * px;
                const bool outline = j == n - 1 || x == first || x == last;
                for (int ch = 0; ch < 3; ++ch) {
                    // The inside keeps 15 percent of the frame so that the video shows through: a
                    // byte of 200 under colour 87 becomes 30 + 73.95, cut to 103. The border
                    // pixels replace the frame completely.
                    p[ch] = outline ? kOutline[ch] : static_cast<std::uint8_t>(0.15f * p[ch] + 0.85f * colour[ch]);
                }
            }
        }
    }
    return true;
}

// The device's part, on whichever thread the line runs: the statistics' values, or none.
std::optional<std::vector<int>> CActiveLevelMap::FetchValues(Partsdeck::IDeviceLine& line, const Span& span) {
    if (span.groupcnt <= 0) {
        return std::nullopt;
    }
    Json::Value request;
    request["method"] = "videoStatisticsService.getStatData";
    Json::Value& condition = request["params"]["condition"];
    condition["Channel"] = span.channel;
    condition["PtzPresetId"] = span.type;
    condition["StartTime"] = span.beginTime;
    condition["EndTime"] = span.endTime;
    condition["VideoStatDataInfo"]["Type"] = 0;
    condition["VideoStatDataInfo"]["PartitionNum"] = span.groupcnt;
    std::vector<std::uint8_t> binary(kBinaryBufferSize, 0);
    std::vector<char> reply(kReplySize, 0);
    Partsdeck::IRemoteDeviceMgrSet::TransmitBinary out{binary.data(), kBinaryBufferSize};
    // One byte less than the buffer is offered, so the zero-filled last byte still ends the text
    // for ParseJson. The values themselves come back through out, not in this text.
    if (!line.TransmitInfoEx(Foundation::WriteFastJson(request).c_str(), reply.data(), kReplySize - 1, nullptr, 0,
                             &out, kWaitMs)) {
        return std::nullopt;
    }
    Json::Value root;
    if (!Foundation::ParseJson(reply.data(), root) || !root.isObject() || !root["result"].isBool() ||
        !root["result"].asBool()) {
        return std::nullopt;
    }
    // out.size is taken as the received length and clamped to the buffer, so ReadValues cannot be
    // led past its end. A reply it rejects gives an empty vector rather than nullopt; ShowFetched
    // answers "" for both.
    return ReadValues(binary.data(), std::clamp(out.size, 0, kBinaryBufferSize), span.groupcnt);
}

bool CActiveLevelMap::GrabFrame() {
    if (!players_ || players_->GetActivePlayer.empty() || players_->GetPlayPort.empty()) {
        return false;
    }
    const int port = players_->GetPlayPort(players_->GetActivePlayer(node_));
    std::vector<std::uint8_t> snapshot;
    int w = 0;
    int h = 0;
    if (!GrabPortSnapshot(context_, port, 3, snapshot, w, h)) {
        return false;
    }
    width_ = w;
    height_ = h;
    // The snapshot is a bitmap header followed by the pixel rows. They are kept apart because the
    // bars are drawn into the rows alone, and WriteBitmapFile takes the two separately. A failed
    // grab returns before this and leaves the previous frame in place.
    header_.assign(snapshot.begin(), snapshot.begin() + HeatMapImage::kBitmapHeaderSize);
    pixels_.assign(snapshot.begin() + HeatMapImage::kBitmapHeaderSize, snapshot.end());
    return true;
}

std::string CActiveLevelMap::CreateActiveLevelMap(std::string beginTime, std::string endTime, int groupcnt, int type,
                                                  int channel) {
    const Span span{std::move(beginTime), std::move(endTime), groupcnt, type, channel};
    result_.clear();
    groupCount_ = groupcnt;
    MapWindow();
    // The device call runs on this thread, so the caller may be held for up to kWaitMs, 20
    // seconds.
    Partsdeck::SetDeviceLine line(devices_.get(), LoginHandle());
    return ShowFetched(span, FetchValues(line, span));
}

void CActiveLevelMap::CreateActiveLevelMapLater(std::string beginTime, std::string endTime, int groupcnt, int type,
                                                int channel, int id) {
    const Span span{std::move(beginTime), std::move(endTime), groupcnt, type, channel};
    result_.clear();
    groupCount_ = groupcnt;
    MapWindow();
    // Only a copy of the span is captured, never this, since the line may run on another thread
    // and may outlast the controller.
    auto run = [span](Partsdeck::IDeviceLine& line) { return FetchValues(line, span); };
    auto done = [this, span, id](std::optional<std::vector<int>> values, bool loginHeld) {
        // A login that ended while the device worked: what it sent belongs to no login of the page.
        Foundation::SendLaterAnswer(&context_, id, ShowFetched(span, loginHeld ? std::move(values) : std::nullopt));
    };
    // The login handle is read now, so the request stays tied to the login current at posting.
    // When the call cannot be posted, done will not answer, so the empty answer is sent here.
    if (!Partsdeck::PostDeviceCall(devices_, LoginHandle(), alive_, std::move(run), std::move(done))) {
        Foundation::SendLaterAnswer(&context_, id, std::string());
    }
}

std::string CActiveLevelMap::ShowFetched(const Span& span, std::optional<std::vector<int>> fetched) {
    if (!fetched || !GrabFrame()) {
        return {};
    }
    const std::vector<int>& values = *fetched;
    const std::string& beginTime = span.beginTime;
    const std::string& endTime = span.endTime;
    // Negative values count as no activity. A maximum of 0 ends with "" before any drawing, so a
    // span without activity writes no file and leaves the shown picture as it is.
    const int maximum = values.empty() ? 0 : std::max(0, *std::max_element(values.begin(), values.end()));
    if (maximum == 0 || !DrawBars(pixels_.data(), width_, height_, bitsPerPixel_, values, maximum)) {
        return {};
    }
    const std::string name = CHeatMapCtrl::FileNameOf(beginTime, endTime);
    // The page's times become a file name: none may reach another folder.
    if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos ||
        name.find("..") != std::string::npos) {
        return {};
    }
    const char* folder = customer_ && !customer_->GetStoragePath.empty() ? customer_->GetStoragePath("LiveSnapshot")
                                                                         : nullptr;
    if (folder == nullptr || !MakeDirectoryPath(folder)) {
        return {};
    }
    const char* root = files_ && !files_->GetRootPath.empty() ? files_->GetRootPath() : "";
    // No separator is added between the parts, so folder, root and name must bring their own.
    const std::string path = std::string(folder) + (root == nullptr ? "" : root) + name;
    if (!HeatMapImage::WriteBitmapFile(pixels_.size(), pixels_.data(), header_.data(), path.c_str())) {
        return {};
    }
    // The result is set only once the bitmap is on disk. Labelling and showing come after it and
    // return nothing, so a failure there still answers the path.
    result_ = path;
    DrawLabels(path, values);
    Show();
    return result_;
}

void CActiveLevelMap::DrawLabels(const std::string& path, const std::vector<int>& values) {
    if (!display_ || display_->GetWindowRenderer.empty() || values.empty()) {
        return;
    }
    Panekit::IWindowRender* render = display_->GetWindowRenderer(node_, nullptr);
    if (render == nullptr) {
        return;
    }
    std::vector<char> folder(path.begin(), path.end());
    folder.push_back('\0');
    // SplitPathInPlace changes its buffer, so the copy for the file name must be taken before the
    // split.
    std::vector<char> whole = folder;
    SplitPathInPlace(folder.data());
    const char* root = files_ && !files_->GetRootPath.empty() ? files_->GetRootPath() : "";
    const std::string folderText = std::string(folder.data()) + (root == nullptr ? "" : root);
    const std::string fileText = GetFileNamePart(whole.data());
    std::shared_ptr<Panekit::IFileSurface> surface;
    if (!render->CreateFileSurface(nullptr, &surface, folderText.c_str(), fileText.c_str(), width_, height_) ||
        !surface || !surface->Open()) {
        return;
    }
    Panekit::wpPen pen{255, 255, 255, 255.0f, static_cast<float>(LabelSize(static_cast<int>(values.size()))), {}};
    // The pen's braces zero the font array, and copying at most size - 1 characters keeps the
    // final zero.
    std::strncpy(pen.font, "Tahoma", sizeof pen.font - 1);
    // Reads a 32-bit field of the bitmap header, where the width lies at offset 18 and the height
    // at 22. memcpy avoids an unaligned read.
    auto field = [&](int at) {
        std::int32_t v = 0;
        std::memcpy(&v, header_.data() + at, 4);
        return v;
    };
    // The same integer division as the bar width in DrawBars, so each label starts from the middle
    // of its bar: 704 / 24 = 29 puts the label of index 2 at 2 * 29 + 14 = 72. Zero values have no
    // bar and get no label.
    const int step = field(18) / static_cast<int>(values.size());
    const int y = field(22) - 30;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (values[i] != 0) {
            const std::string text = std::to_string(values[i]);
            surface->DrawText(text.c_str(),
                              Panekit::wpPoint{static_cast<float>(static_cast<int>(i) * step + step / 2),
                                               static_cast<float>(y)},
                              &pen);
        }
    }
    surface->Close();
}

void CActiveLevelMap::GivePicture() {
    // display_ and element_ are used unchecked; both callers test them first.
    const HWND window = display_->GetWindowHandle.empty() ? nullptr : display_->GetWindowHandle(node_);
    element_->SetPicture(pixels_.data(), width_, height_, 24, ".bmp", window);
}

void CActiveLevelMap::Show() {
    if (!display_) {
        return;
    }
    Panekit::IElement* element = elements_.ElementOf(display_.get(), node_);
    // After the map moved to another window, the element over the former one would remain visible,
    // so it is shrunk and hidden before the pointer is replaced.
    if (element_ != nullptr && element_ != element) {
        element_->Place(0, 0, 0, 0);
        element_->Show(false);
    }
    element_ = element;
    if (element_ == nullptr) {
        return;
    }
    element_->Show(true);
    Partsdeck::WindowViewRects::PlacePictureElement(*element_, display_.get(), node_);
    GivePicture();
    shown_ = true;
}

void CActiveLevelMap::OnRegionChange(int windowId, const wpRect&) {
    // shown_ becomes true only at the end of Show, so display_ is known to be set here.
    if (shown_ && element_ != nullptr && windowId == node_) {
        Partsdeck::WindowViewRects::PlacePictureElement(*element_, display_.get(), node_);
    }
}

bool CActiveLevelMap::AcceptLButtonDblClk(int, WinEventArgs*, int* primary, int*) {
    if (!enabled_) {
        return false;
    }
    if (primary != nullptr) {
        *primary = kDoubleClickPriority;
    }
    return true;
}

int CActiveLevelMap::OnLButtonDblClk(WinEventArgs*, int) {
    if (element_ == nullptr || !enabled_ || !display_) {
        return -1;
    }
    const bool fullScreen = !display_->IsFullScreen.empty() && display_->IsFullScreen();
    // A reference to whichever delegate applies, so one empty check and one call serve both
    // directions.
    auto& toggle = fullScreen ? display_->ExitFullScreen : display_->EnterFullScreen;
    if (!toggle.empty()) {
        toggle();
    }
    // Placed after the toggle, because the window's rectangle has changed by then and the old
    // placement no longer fits.
    Partsdeck::WindowViewRects::PlacePictureElement(*element_, display_.get(), node_);
    GivePicture();
    return 1;
}

bool CActiveLevelMap::SaveActiveLevelMap(const Foundation::WritePath& filePath) {
    // WriteBitmapFile gets the header as a bare pointer, so its full length is checked here.
    // Disabling the map does not clear these buffers, and the last picture can still be saved
    // afterwards.
    if (!filePath || pixels_.empty() || header_.size() != HeatMapImage::kBitmapHeaderSize) {
        return false;
    }
    return HeatMapImage::WriteBitmapFile(pixels_.size(), pixels_.data(), header_.data(), filePath.c_str());
}

}  // namespace Avcore
