/*
 * Turns the device's ground map into a tinted snapshot on disk and an event for the page. Both
 * page methods run the same path: Prepare notes folder and window, FetchGroundMap questions the
 * device, and ShowFetched takes the snapshot, tints it, writes it and fires the event. The waiting
 * method runs these steps in one call, while the later one hands the fetch to PostDeviceCall and
 * shows the map in its completion. Prepare must come first, because the snapshot reads node_ and
 * the writing reads deviceIdentity_ that it leaves behind.
 */
#include "media/calibration/CCalibrateCheckMapCtrl.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>

#include <json/json.h>

#include "framework/CComMethod.h"
#include "framework/ComponentHelpers.h"
#include "framework/MethodRegistry.h"
#include "interfaces/DeviceCallLater.h"
#include "interfaces/SetDeviceLine.h"
#include "media/events/CLocalServerCtrl.h"
#include "media/players/PlayLibrary.h"
#include "platform/FileUtf8.h"
#include "platform/WholeFile.h"

namespace Avcore {

namespace {

// Requests are given one byte less than this, so the zeroed buffer keeps a terminating zero for
// the JSON parser.
constexpr int kReplyBytes = 1024;
// At one byte per cell this is also the largest map accepted, for example 1024 by 1024 cells.
constexpr int kMapBufferBytes = 1048576;
constexpr int kDeviceWaitMs = 2000;
// A BMP's 14-byte file header and 40-byte info header; the fields read below lie inside them.
constexpr size_t kBmpHeaderBytes = 54;

// The caller must have checked that offset + 3 is inside the bytes. Each byte is widened before
// its shift, so a high byte of 0x80 or more does not reach a sign bit.
uint32_t ReadLittle32(const std::vector<uint8_t>& bytes, size_t offset) {
    return static_cast<uint32_t>(bytes[offset]) | static_cast<uint32_t>(bytes[offset + 1]) << 8 |
           static_cast<uint32_t>(bytes[offset + 2]) << 16 | static_cast<uint32_t>(bytes[offset + 3]) << 24;
}

// Keeps 15 % of the old value and adds a fixed share of the tint. The largest share used, 216.75,
// on a value of 255 gives 38.25 + 216.75 = 255, so the result still fits a byte.
uint8_t Blend(uint8_t value, double added) { return static_cast<uint8_t>(value * 0.15 + added); }

// Only a JSON boolean true counts: a missing result, a number or a reply that is no object gives
// false.
bool IsTrue(const Json::Value& reply) {
    const Json::Value& result = reply.isObject() ? reply["result"] : Json::Value::null;
    return result.isBool() && result.asBool();
}

// A missing or non-integer member reads as 0, which the size check in FetchGroundMap then refuses.
int IntMember(const Json::Value& params, const char* name) {
    const Json::Value& value = params.isObject() ? params[name] : Json::Value::null;
    return value.isInt() ? value.asInt() : 0;
}

}  // namespace

// The picture is assigned only after every check has passed, so a refused BMP leaves it as it was.
bool ReadCheckMapPicture(std::vector<uint8_t> bytes, CheckMapPicture& picture) {
    if (bytes.size() < kBmpHeaderBytes || bytes[0] != 'B' || bytes[1] != 'M') {
        return false;
    }
    // Read as signed because a BMP stored top-down has a negative height; such a file is refused
    // below, as the tinting counts rows from the bottom.
    const int32_t width = static_cast<int32_t>(ReadLittle32(bytes, 18));
    const int32_t height = static_cast<int32_t>(ReadLittle32(bytes, 22));
    const uint16_t bits = static_cast<uint16_t>(bytes[28] | bytes[29] << 8);
    const size_t offset = ReadLittle32(bytes, 10);
    if (width <= 0 || height <= 0 || bits != 24 || offset < kBmpHeaderBytes) {
        return false;
    }
    // Rows are padded to four bytes; the pixels start at the header's offset (54 for these grabs).
    const size_t rowBytes = (static_cast<size_t>(width) * 3 + 3) / 4 * 4;
    // The offset is tested first so that the subtraction cannot wrap, and dividing avoids a
    // product that could overflow. With width 5 a row takes 15 bytes padded to 16, so 10 rows need
    // 160 bytes after the offset.
    if (offset > bytes.size() || (bytes.size() - offset) / rowBytes < static_cast<size_t>(height)) {
        return false;
    }
    picture.bytes = std::move(bytes);
    picture.width = width;
    picture.height = height;
    picture.pixelOffset = offset;
    picture.rowBytes = rowBytes;
    return true;
}

bool TintCalibratedCells(CheckMapPicture& picture, const std::vector<uint8_t>& map, int mapWidth, int mapHeight) {
    // These checks keep every cell index below within the map; a map larger than needed is
    // accepted.
    if (picture.width <= 0 || picture.height <= 0 || mapWidth <= 0 || mapHeight <= 0 ||
        map.size() < static_cast<size_t>(mapWidth) * static_cast<size_t>(mapHeight)) {
        return false;
    }
    for (int i = 0; i < picture.height; ++i) {
        // Scales the picture row to a map row, rounding down: with 1080 picture rows and 60 map
        // rows, row 539 gives 29 and the last row, 1079, gives 59. The product is made in 64 bits
        // before the division.
        const size_t cellRow = static_cast<size_t>(static_cast<int64_t>(i) * mapHeight / picture.height) *
                               static_cast<size_t>(mapWidth);
        // Row i counts from the top but the file stores the bottom row first, so the top row is
        // the last one in the bytes.
        uint8_t* row = picture.bytes.data() + picture.pixelOffset +
                       static_cast<size_t>(picture.height - 1 - i) * picture.rowBytes;
        for (int j = 0; j < picture.width; ++j) {
            const size_t cell = cellRow + static_cast<size_t>(static_cast<int64_t>(j) * mapWidth / picture.width);
            if (map[cell] != 1) {
                continue;
            }
            uint8_t* pixel = row + static_cast<size_t>(j) * 3;
            // BMP pixels are stored blue, green, red. A grey pixel of 100, 100, 100 becomes 15,
            // 177, 231.
            pixel[0] = Blend(pixel[0], 0.0);
            pixel[1] = Blend(pixel[1], 162.35);
            pixel[2] = Blend(pixel[2], 216.75);
        }
    }
    return true;
}

CCalibrateCheckMapCtrl::CCalibrateCheckMapCtrl(const ComponentContext* context) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    bindings_.Connect("ImplComLoaded", fastdelegate::FastDelegate0<>(this, &CCalibrateCheckMapCtrl::OnImplComLoaded));
}

// The completion of a posted device call captures this object, so the liveness flag given with
// that call is cleared before anything is released.
CCalibrateCheckMapCtrl::~CCalibrateCheckMapCtrl() {
    alive_->store(false);
    bindings_.Release();
}

void CCalibrateCheckMapCtrl::OnImplComLoaded() {
    players_ = Foundation::QueryInterfaceSetOf<Partsdeck::IPlayerMgrSet>(&context_, "");
    display_ = Foundation::QueryInterfaceSetOf<Partsdeck::IMultiNodeDisplayMgrSet>(&context_, "");
    remoteDevices_ = Foundation::QueryInterfaceSetOf<Partsdeck::IRemoteDeviceMgrSet>(&context_, "");
    devices_ = Foundation::QueryInterfaceSetOf<Partsdeck::IDeviceManagerSet>(&context_, "");
    customer_ = Foundation::QueryInterfaceSetOf<Partsdeck::ICustomerInfoSet>(&context_, "");
    localServer_ = Foundation::QueryInterfaceSetOf<CLocalServerCtrl>(&context_, "");
    http_ = Foundation::QueryInterfaceSetOf<Partsdeck::IHttpSvrSet>(&context_, "");
    // Page method "CreateCalibrateCheckMap": a snapshot of the selected window with the calibrated ground
    // cells of channel tinted, saved and sent as "CalibrateCheck" with its URL on the local picture server,
    // which answers 404 until "StartRecvFacePic" has started that server; answered later, once the device's
    // part is back: true, false when the map or the picture cannot be had (or the login ended meanwhile).
    bindings_.RegisterMethod(
        "CreateCalibrateCheckMap", Foundation::kIdInParamsLevel,
        Foundation::MakeComMethod(this, &CCalibrateCheckMapCtrl::CreateCalibrateCheckMapLater, "channel",
                                  "id"));
    // Page method "CreateCalibrateCheckMap" (channel): the same for a caller that waits (the page host, the
    // older interface).
    bindings_.RegisterMethod(
        "CreateCalibrateCheckMap", 0,
        Foundation::MakeComMethod(this, &CCalibrateCheckMapCtrl::CreateCalibrateCheckMap, "channel"));
}

// Both the interface and its delegate may be empty; either case reads as no login.
int CCalibrateCheckMapCtrl::LastLogin() const {
    return devices_ && !devices_->GetLastLoginResult.empty() ? devices_->GetLastLoginResult() : 0;
}

// Clearing the name here means FileName() stays empty when the call fails at a later step.
int CCalibrateCheckMapCtrl::Prepare() {
    fileName_.clear();
    // The picture goes into the event-picture reception's folder, the one the picture server serves.
    deviceIdentity_ = localServer_ ? localServer_->ReceptionName() : "";
    node_ = display_ && !display_->GetSelectedWindowId.empty() ? display_->GetSelectedWindowId() : 0;
    // A negative login result becomes 0, so callers test a single value for "no device".
    return std::max(LastLogin(), 0);
}

bool CCalibrateCheckMapCtrl::CreateCalibrateCheckMap(int channel) {
    const int device = Prepare();
    if (device == 0) {
        return false;
    }
    Partsdeck::SetDeviceLine line(remoteDevices_.get(), device);
    return ShowFetched(FetchGroundMap(line, channel));
}

void CCalibrateCheckMapCtrl::CreateCalibrateCheckMapLater(int channel, int id) {
    const int device = Prepare();
    // Captures the channel by value and not this object, since it runs on the device's worker.
    auto run = [channel](Partsdeck::IDeviceLine& line) { return FetchGroundMap(line, channel); };
    auto done = [this, id](const GroundMap& map, bool loginHeld) {
        // A login that ended while the device worked: what it sent belongs to no login of the page.
        Foundation::SendLaterAnswer(&context_, id, loginHeld && ShowFetched(map));
    };
    // With no device nothing is posted; here, as when posting is refused, the page still gets its
    // answer, false, under its id.
    if (device == 0 ||
        !Partsdeck::PostDeviceCall(remoteDevices_, device, alive_, std::move(run), std::move(done))) {
        Foundation::SendLaterAnswer(&context_, id, false);
    }
}

bool CCalibrateCheckMapCtrl::ShowFetched(const GroundMap& map) {
    CheckMapPicture picture;
    // The order matters: tinting changes the snapshot in place, so it has to precede the writing,
    // and the first failing step skips the rest.
    if (!map.fetched || !TakeSnapshot(picture) ||
        !TintCalibratedCells(picture, map.cells, map.width, map.height) || !WritePicture(picture)) {
        return false;
    }
    const unsigned int port = http_ && !http_->getPort.empty() ? http_->getPort() : 0;
    Json::Value params;
    // Only the file name goes into the address, without the folder on disk.
    params["Url"] = "http://127.0.0.1:" + std::to_string(port) + "//" + fileName_;
    // Page event "CalibrateCheck" {Url}: the loopback address of the calibration check picture.
    Foundation::FirePageEvent(&context_, "CalibrateCheck", params);
    return true;
}

// Asks first whether the calibration is valid and only then for the map. Callers must test fetched
// before using cells, which can hold the whole zeroed buffer after a failed second request.
CCalibrateCheckMapCtrl::GroundMap CCalibrateCheckMapCtrl::FetchGroundMap(Partsdeck::IDeviceLine& line,
                                                                         int channel) {
    GroundMap out;
    Json::FastWriter writer;
    Json::Value check;
    check["method"] = "videoCalibrateServer.checkCalibrate";
    check["params"]["Channel"] = channel;
    check["params"]["Class"] = "StereoBehavior";
    check["params"]["CalibrateType"] = "GroundMap";
    std::vector<char> buffer(kReplyBytes, 0);
    Json::Reader reader;
    Json::Value reply;
    if (!line.TransmitInfo(writer.write(check).c_str(), buffer.data(), kReplyBytes - 1) ||
        !reader.parse(buffer.data(), reply) || !IsTrue(reply)) {
        return out;
    }
    Json::Value fetch;
    fetch["method"] = "videoCalibrateServer.getGroundCalibrateData";
    fetch["params"]["Channel"] = channel;
    std::vector<uint8_t>& map = out.cells;
    map.assign(kMapBufferBytes, 0);
    // The device's bytes land directly in out.cells, so the vector must not be resized until the
    // call is back.
    Partsdeck::IRemoteDeviceMgrSet::TransmitBinary received{map.data(), kMapBufferBytes};
    // Wiped so that a shorter second reply is not followed by the tail of the first.
    std::fill(buffer.begin(), buffer.end(), 0);
    if (!line.TransmitInfoEx(writer.write(fetch).c_str(), buffer.data(), kReplyBytes - 1, nullptr, 0,
                             &received, kDeviceWaitMs)) {
        return out;
    }
    Json::Value data;
    if (!reader.parse(buffer.data(), data) || !IsTrue(data)) {
        return out;
    }
    out.width = IntMember(data["params"], "width");
    out.height = IntMember(data["params"], "height");
    // The byte count must match the announced size exactly: 320 by 240 needs 76800 bytes. The
    // product is made in 64 bits, so large announced values cannot wrap into a match.
    if (out.width <= 0 || out.height <= 0 || received.size < 0 || received.size > kMapBufferBytes ||
        static_cast<int64_t>(out.width) * out.height != received.size) {
        return out;
    }
    map.resize(static_cast<size_t>(received.size));
    out.fetched = true;
    return out;
}

bool CCalibrateCheckMapCtrl::TakeSnapshot(CheckMapPicture& picture) {
    const int player = players_ && !players_->GetActivePlayer.empty() ? players_->GetActivePlayer(node_) : 0;
    const int port = players_ && !players_->GetPlayPort.empty() ? players_->GetPlayPort(player) : -1;
    int32_t size[6] = {};
    int returned = 0;
    // Only the first two values are used, as the picture's width and height.
    if (Reel::QueryInfo(&context_, port, 3, reinterpret_cast<char*>(size), static_cast<int>(sizeof size),
                        &returned) == 0 ||
        size[0] <= 0 || size[1] <= 0) {
        return false;
    }
    // Room for padded rows as well as the header.
    const size_t rowBytes = (static_cast<size_t>(size[0]) * 3 + 3) / 4 * 4;
    const size_t capacity = rowBytes * static_cast<size_t>(size[1]) + kBmpHeaderBytes + 2;
    // The capacity is passed on as an int. A 1920 by 1080 picture needs 5760 * 1080 + 56 = 6220856
    // bytes.
    if (capacity > static_cast<size_t>(INT32_MAX)) {
        return false;
    }
    std::vector<uint8_t> bytes(capacity, 0);
    int written = 0;
    if (Reel::GetPicBMPEx(&context_, port, reinterpret_cast<char*>(bytes.data()), static_cast<int>(capacity),
                          &written, size[0], size[1], 1) == 0 ||
        written <= 0 || static_cast<size_t>(written) > capacity) {
        return false;
    }
    // Cut to what was written, so that the row check and the saved file do not take in unused
    // buffer.
    bytes.resize(static_cast<size_t>(written));
    return ReadCheckMapPicture(std::move(bytes), picture);
}

bool CCalibrateCheckMapCtrl::WritePicture(const CheckMapPicture& picture) {
    if (picture.bytes.empty()) {
        return false;
    }
    const char* stored = customer_ && !customer_->GetStoragePath.empty() ? customer_->GetStoragePath("LiveSnapshot")
                                                                         : nullptr;
    // A null path is replaced by an empty string here, because building a std::string from null is
    // undefined; the next test then refuses both null and empty.
    const std::string folder = std::string(stored == nullptr ? "" : stored) + "/" + deviceIdentity_;
    if (stored == nullptr || *stored == '\0' || !MakeDirectoryPath(folder.c_str())) {
        return false;
    }
    char stamp[32] = {};
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "%Y%m%d%H%M%S", &local);
    const std::string name = std::string("CalibrateCheck_") + stamp + ".bmp";
    const std::string path = folder + "/" + name;
    // A picture that cannot be written fails the call: the page gets no URL that serves nothing.
    if (!platform::WriteWholeFile(path, picture.bytes.data(), picture.bytes.size())) {
        return false;
    }
    // Set only once the file is written, so the URL built from it names an existing picture.
    fileName_ = name;
    return true;
}

}  // namespace Avcore
