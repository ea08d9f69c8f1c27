/*
 * Fetches a grid of heat values for a time span from the device, mixes it over a frame grabbed
 * from the selected window and has the result drawn as an image shape. The waiting and the
 * later-answered entry share FetchHeatMap for the device's part and ShowFetched for the local
 * part. The first uses no state of the object, so it can run apart from it; the second fills
 * header_ and pixels_. These stay in memory after the temporary bitmap is deleted, and SaveHeatMap
 * writes them out again.
 */
#include "media/analytics/CHeatMapCtrl.h"

#include <algorithm>

#include "framework/CComMethod.h"
#include "framework/ComponentHelpers.h"
#include "framework/JsonText.h"
#include "framework/LogWriter.h"
#include "framework/MethodRegistry.h"
#include "interfaces/DeviceCallLater.h"
#include "interfaces/SetDeviceLine.h"
#include "media/analytics/HeatMapImage.h"
#include "media/analytics/PortSnapshot.h"
#include "media/players/PlayLibrary.h"
#include "platform/FileUtf8.h"

namespace Avcore {
namespace {


// The "result" of a device reply as an integer; 0 when there is none.
std::int64_t ResultInteger(const char* reply) {
    Json::Value root;
    if (!Foundation::ParseJson(reply, root) || !root.isObject()) {
        return 0;
    }
    const Json::Value& result = root["result"];
    // JsonCpp's asInt64 throws for a value beyond the signed range, so such a number is cast
    // instead. Anything that isn't a whole number gives 0, which FetchHeatMap takes as no object.
    if (result.isUInt64() && !result.isInt64()) {
        return static_cast<std::int64_t>(result.asUInt64());
    }
    return result.isIntegral() ? result.asInt64() : 0;
}

}  // namespace

CHeatMapCtrl::CHeatMapCtrl(const ComponentContext* context) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    using C = CHeatMapCtrl;
    // Page method "CreateHeatMap": asks the device for the heat map of type from beginTime to endTime of channel and mixes it over a frame of the selected window (then "SaveHeatMap" {filePath} is offered); answered later, once the device's part is back: the picture's path, or "".
    bindings_.RegisterMethod("CreateHeatMap", Foundation::kIdInParamsLevel,
                             Foundation::MakeComMethod(this, &C::CreateHeatMapLater, "beginTime", "endTime", "type",
                                                       "channel", "id"));
    // Page method "CreateHeatMap" (beginTime, endTime, type, channel): the same for a caller that waits (the page host, the older interface).
    bindings_.RegisterMethod("CreateHeatMap", 0,
                             Foundation::MakeComMethod(this, &C::CreateHeatMap, "beginTime", "endTime", "type",
                                                       "channel"));
    // The other components' interfaces are looked up only at this signal. Until then the pointers
    // are empty, which is why LoginHandle, SelectedNode and the drawing steps test them before
    // use.
    bindings_.Connect("ImplComLoaded", fastdelegate::FastDelegate0<>(this, &C::OnImplComLoaded));
}

CHeatMapCtrl::~CHeatMapCtrl() {
    // Cleared first, so that the answer to a device call still under way doesn't reach this object
    // once it is going.
    alive_->store(false);
    bindings_.Release();
}

void CHeatMapCtrl::OnImplComLoaded() {
    display_ = Foundation::QueryInterfaceSetOf<Partsdeck::IMultiNodeDisplayMgrSet>(&context_, "");
    players_ = Foundation::QueryInterfaceSetOf<Partsdeck::IPlayerMgrSet>(&context_, "");
    customer_ = Foundation::QueryInterfaceSetOf<Partsdeck::ICustomerInfoSet>(&context_, "");
    devices_ = Foundation::QueryInterfaceSetOf<Partsdeck::IRemoteDeviceMgrSet>(&context_, "");
    deviceManager_ = Foundation::QueryInterfaceSetOf<Partsdeck::IDeviceManagerSet>(&context_, "");
    files_ = Foundation::QueryInterfaceSetOf<Partsdeck::ILocalFileSystemSet>(&context_, "");
    shapes_ = Foundation::QueryInterfaceSetOf<Partsdeck::IShapeEleDrawSet>(&context_, "");
}

// The handle of the latest login, or 0 when the device manager is absent.
int CHeatMapCtrl::LoginHandle() const {
    return deviceManager_ && !deviceManager_->GetLastLoginResult.empty() ? deviceManager_->GetLastLoginResult()
                                                                         : 0;
}

// Creates the device's heat map object for a channel and returns its number, which the later
// requests carry as "object". A failed call and a reply without a number both give 0.
std::int64_t CHeatMapCtrl::MakeDeviceObject(Partsdeck::IDeviceLine& line, int channel) {
    Json::Value request;
    request["method"] = "HeatMap.factory.instance";
    request["params"]["channel"] = channel;
    std::vector<char> reply(kReplySize, 0);
    // The buffer starts zeroed and one byte is held back, so the reply ends with a zero even when
    // it fills the rest.
    if (!line.TransmitInfo(Foundation::WriteFastJson(request).c_str(), reply.data(), kReplySize - 1)) {
        return 0;
    }
    return ResultInteger(reply.data());
}

void CHeatMapCtrl::DestroyDeviceObject(Partsdeck::IDeviceLine& line, std::int64_t object) {
    Json::Value request;
    request["method"] = "HeatMap.destroy";
    request["object"] = static_cast<Json::Int64>(object);
    request["params"] = Json::Value();
    std::vector<char> reply(kReplySize, 0);
    // The reply is fetched but not read: the heat map doesn't depend on the outcome.
    line.TransmitInfo(Foundation::WriteFastJson(request).c_str(), reply.data(), kReplySize - 1);
}

// The reply comes in two parts: the JSON text gives the result and the size, and the binary buffer
// takes the cells, one byte each. The method succeeds only if both agree and at least one cell
// isn't zero.
bool CHeatMapCtrl::FetchGrid(Partsdeck::IDeviceLine& line, std::int64_t object, const Span& span, Grid& out) {
    Json::Value request;
    request["object"] = static_cast<Json::Int64>(object);
    request["method"] = "HeatMap.getPicByTime";
    Json::Value& info = request["params"]["info"];
    info["StartTime"] = span.beginTime;
    info["EndTime"] = span.endTime;
    // The page's single type fills both fields of the request.
    info["PlanId"] = span.type;
    info["PtzPresetId"] = span.type;
    std::vector<std::uint8_t>& grid = out.cells;
    grid.assign(kPictureBufferSize, 0);
    std::vector<char> reply(kReplySize, 0);
    Partsdeck::IRemoteDeviceMgrSet::TransmitBinary binary{grid.data(), kPictureBufferSize};
    if (!line.TransmitInfoEx(Foundation::WriteFastJson(request).c_str(), reply.data(), kReplySize - 1, nullptr, 0,
                             &binary, kWaitMs)) {
        return false;
    }
    Json::Value root;
    // The types are checked before the values are read, because JsonCpp throws when a value can't
    // be converted to the requested type.
    if (!Foundation::ParseJson(reply.data(), root) || !root.isObject() || !root["result"].isBool() ||
        !root["result"].asBool() || !root["params"].isObject() || !root["params"]["width"].isInt64() ||
        !root["params"]["height"].isInt64()) {
        return false;
    }
    const std::int64_t w = root["params"]["width"].asInt64();
    const std::int64_t h = root["params"]["height"].asInt64();
    // The device's grid must lie within what it really sent.
    const std::int64_t received = std::clamp<std::int64_t>(binary.size, 0, kPictureBufferSize);
    // Bounding each side first keeps the product from overflowing and lets both fit an int. A grid
    // of 100 by 80 needs 8000 received bytes, so with 7999 it is refused.
    if (w <= 0 || h <= 0 || w > 0xFFFF || h > 0xFFFF || w * h > received) {
        return false;
    }
    out.columns = static_cast<int>(w);
    out.rows = static_cast<int>(h);
    const auto cells = grid.begin() + static_cast<std::ptrdiff_t>(w * h);
    // Only the cells inside the grid are examined, not the rest of the buffer. A grid of zeros
    // counts as no heat map, so the page gets an empty answer instead of a plain frame.
    return std::any_of(grid.begin(), cells, [](std::uint8_t v) { return v != 0; });
}

// The device's part of a heat map: its object for the channel, the span's grid, the object's end.
CHeatMapCtrl::Grid CHeatMapCtrl::FetchHeatMap(Partsdeck::IDeviceLine& line, const Span& span) {
    Grid grid;
    const std::int64_t object = MakeDeviceObject(line, span.channel);
    if (object != 0 && FetchGrid(line, object, span, grid)) {
        DestroyDeviceObject(line, object);
        // ShowFetched composes nothing unless this is set, so a grid left partly filled by a
        // failed fetch isn't used.
        grid.fetched = true;
    }
    return grid;
}

// Grabs the current frame of the window's active player and mixes the grid over it. If the grab
// fails, the earlier picture stays available to SaveHeatMap.
bool CHeatMapCtrl::ComposeOverFrame(int node, std::vector<std::uint8_t>& grid, int columns, int rows) {
    if (!players_ || players_->GetActivePlayer.empty() || players_->GetPlayPort.empty()) {
        return false;
    }
    const int port = players_->GetPlayPort(players_->GetActivePlayer(node));
    std::vector<std::uint8_t> snapshot;
    int w = 0;
    int h = 0;
    if (!GrabPortSnapshot(context_, port, 4, snapshot, w, h)) {
        return false;
    }
    // Size, header and pixels are kept as members because ShowHeatMap and SaveHeatMap write the
    // file from them.
    width_ = w;
    height_ = h;
    header_.assign(snapshot.begin(), snapshot.begin() + HeatMapImage::kBitmapHeaderSize);
    // Four bytes per pixel: a 1920x1080 frame takes 8294400. The cast comes first so that the
    // product is computed in size_t and not in int.
    pixels_.assign(static_cast<std::size_t>(w) * h * 4, 0);
    return HeatMapImage::ComposeHeatMap(snapshot.data() + HeatMapImage::kBitmapHeaderSize, pixels_.data(),
                                        grid.data(), columns, rows, w, h, bitsPerPixel_, true);
}

// Blocks its caller until the device has answered or failed. The window is read before that wait,
// as in CreateHeatMapLater.
std::string CHeatMapCtrl::CreateHeatMap(std::string beginTime, std::string endTime, int type, int channel) {
    const int node = SelectedNode();
    const Span span{std::move(beginTime), std::move(endTime), type, channel};
    Partsdeck::SetDeviceLine line(devices_.get(), LoginHandle());
    Grid grid = FetchHeatMap(line, span);
    return ShowFetched(node, span, grid);
}

void CHeatMapCtrl::CreateHeatMapLater(std::string beginTime, std::string endTime, int type, int channel, int id) {
    // The window is fixed at the time of the request. If the user selects another one while the
    // device works, the map still goes over the one it was asked for.
    const int node = SelectedNode();
    const Span span{std::move(beginTime), std::move(endTime), type, channel};
    // Captures only the span, by value, and not this object, so the device's part doesn't depend
    // on the controller's lifetime. The work that needs members is left to done, which goes with
    // alive_.
    auto run = [span](Partsdeck::IDeviceLine& line) { return FetchHeatMap(line, span); };
    auto done = [this, node, span, id](Grid grid, bool loginHeld) {
        // A login that ended while the device worked: what it sent belongs to no login of the page.
        Foundation::SendLaterAnswer(&context_, id, loginHeld ? ShowFetched(node, span, grid) : std::string());
    };
    // When the call can't be posted, done won't run, so the empty answer is sent here. Otherwise
    // the page would wait for this id without end.
    if (!Partsdeck::PostDeviceCall(devices_, LoginHandle(), alive_, std::move(run), std::move(done))) {
        Foundation::SendLaterAnswer(&context_, id, std::string());
    }
}

int CHeatMapCtrl::SelectedNode() const {
    return display_ && !display_->GetSelectedWindowId.empty() ? display_->GetSelectedWindowId() : 0;
}

// Returns an empty string when the fetch, the mixing or the showing failed. The outcome is also
// kept in result_, where a failure replaces an earlier name.
std::string CHeatMapCtrl::ShowFetched(int node, const Span& span, Grid& grid) {
    std::string result;
    if (grid.fetched && ComposeOverFrame(node, grid.cells, grid.columns, grid.rows)) {
        result = ShowHeatMap(span.beginTime, span.endTime);
    }
    if (!result.empty()) {
        // Saving is offered only after a picture has been made, so the page can't call it before
        // there is something to write.
        bindings_.RegisterMethod("SaveHeatMap", 0,
                                 Foundation::MakeComMethod(this, &CHeatMapCtrl::SaveHeatMap, "filePath"));
    }
    result_ = result;
    return result;
}

// Joins the two times and drops blanks, colons and hyphens; a colon isn't allowed in a Windows
// file name. "08:00:00" and "09:30:00" give "080000~093000.bmp".
std::string CHeatMapCtrl::FileNameOf(const std::string& beginTime, const std::string& endTime) {
    std::string name = beginTime + "~" + endTime + ".bmp";
    name.erase(std::remove_if(name.begin(), name.end(), [](char c) { return c == ' ' || c == ':' || c == '-'; }),
               name.end());
    return name;
}

std::string CHeatMapCtrl::ShowHeatMap(const std::string& beginTime, const std::string& endTime) {
    const std::string name = FileNameOf(beginTime, endTime);
    // The page's times become a file name: none may reach another folder.
    if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos ||
        name.find("..") != std::string::npos) {
        return {};
    }
    const char* folder = customer_ && !customer_->GetStoragePath.empty() ? customer_->GetStoragePath("LiveSnapshot")
                                                                         : nullptr;
    // The folder is created if needed. Without a storage path, or if it can't be created, nothing
    // is drawn and the result is empty.
    if (folder == nullptr || !MakeDirectoryPath(folder)) {
        return {};
    }
    const char* root = files_ && !files_->GetRootPath.empty() ? files_->GetRootPath() : nullptr;
    const std::string path = std::string(folder) + (root == nullptr ? "" : root) + name;
    // The shape interface takes its image by path, so the picture has to be on disk before
    // DrawImageShape is called.
    HeatMapImage::WriteBitmapFile(pixels_.size(), pixels_.data(), header_.data(), path.c_str());
    if (shapes_ && !shapes_->DrawImageShape.empty()) {
        shapes_->DrawImageShape(path.c_str(), 1);
    }
    // The file served only for drawing and is deleted afterwards, so the order can't be swapped.
    // DeleteFile reports success with 0; without that interface the file is deleted directly and
    // its absence is the test. A failure is only logged, since the map is already drawn.
    const bool removed = files_ && !files_->DeleteFile.empty() ? files_->DeleteFile(path.c_str()) == 0
                                                               : (DeleteFileUtf8(path.c_str()), !FileExists(path.c_str()));
    if (!removed) {
        Foundation::WriteLogLevel4("HeatMapCtrl", "can't remove " + path, "HeatMapCtrl", __LINE__, __func__);
    }
    // The bare name goes back to the page, without its folder. A caller that wants a lasting copy
    // uses SaveHeatMap.
    return name;
}

// Writes the picture held in memory, so it works after the temporary file is gone and can be
// repeated for several paths. It refuses an unusable path, and also a missing picture or a header
// of the wrong size, because WriteBitmapFile gets the header as a bare pointer without a length.
bool CHeatMapCtrl::SaveHeatMap(const Foundation::WritePath& filePath) {
    if (!filePath || pixels_.empty() || header_.size() != HeatMapImage::kBitmapHeaderSize) {
        return false;
    }
    return HeatMapImage::WriteBitmapFile(pixels_.size(), pixels_.data(), header_.data(), filePath.c_str());
}

}  // namespace Avcore
