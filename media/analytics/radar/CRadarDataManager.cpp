/*
 * Asks a radar device for its map parameters, guard lines and capabilities in JSON and answers
 * typed questions from the parsed replies. The Fetch methods send and store in one step; for a
 * device's worker, the Query methods only return raw text and touch no members, and the Keep
 * methods store it afterwards. Both roads end in KeepReply, and the getters read what it stored,
 * so they answer false until a reply with the wanted keys has been kept.
 */
#include "media/analytics/radar/CRadarDataManager.h"

#include <cstring>
#include <string>
#include <vector>

#include "framework/ComponentHelpers.h"
#include "framework/JsonText.h"

namespace Avcore {
namespace {

constexpr const char* kMapParaRequest = "{\"method\":\"configManager.getConfig\",\"params\":{\"name\":\"MapPara\"}}";
constexpr const char* kGuardLineRequest =
    "{\"method\":\"configManager.getConfig\",\"params\":{\"name\":\"RadarGuardLine\"}}";
constexpr const char* kCapsRequest = "{\"method\":\"radarAdaptor.getCapsEx\",\"params\":{ \"Channel\": 0}}";
constexpr int kShortReplyLimit = 1023;
constexpr int kLongReplyLimit = 4095;

// The value under `first` / `second` of an object, or null when a step is missing.
const Json::Value* KeyPath(const Json::Value& root, const char* first, const char* second) {
    // The type is tested before each lookup because jsoncpp raises an error for a member lookup
    // on, say, a number or a text.
    if (!root.isObject() || !root.isMember(first)) {
        return nullptr;
    }
    const Json::Value& inner = root[first];
    if (!inner.isObject() || !inner.isMember(second)) {
        return nullptr;
    }
    return &inner[second];
}

// [x, y] integers as a point; false when the value is no array.
bool ReadPoint(const Json::Value& value, wpPoint& point) {
    if (!value.isArray()) {
        return false;
    }
    // A short array is not refused: a missing element reads as null, which converts to 0, so [5]
    // gives (5, 0). Fractions are cut, 12.7 to 12.
    const Json::Value& x = value[0];
    const Json::Value& y = value[1];
    if (!x.isConvertibleTo(Json::intValue) || !y.isConvertibleTo(Json::intValue)) {
        return false;
    }
    point = wpPoint{static_cast<float>(x.asInt()), static_cast<float>(y.asInt())};
    return true;
}

bool ReadDouble(const Json::Value* value, double& out) {
    // On failure out keeps its value, so callers can pass in a default.
    if (value == nullptr || !value->isConvertibleTo(Json::realValue)) {
        return false;
    }
    out = value->asDouble();
    return true;
}

bool ReadInt(const Json::Value& root, const char* key, int& out) {
    // The presence test matters: without it a missing key would read as null, convert to 0 and
    // count as a found value.
    if (!root.isObject() || !root.isMember(key) || !root[key].isConvertibleTo(Json::intValue)) {
        return false;
    }
    out = root[key].asInt();
    return true;
}

std::string TextOf(const Json::Value& line, const char* key) {
    const Json::Value& value = line[key];
    return value.isString() ? value.asString() : std::string();
}

}  // namespace

CRadarDataManager::CRadarDataManager(const ComponentContext* context) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    bindings_.Connect("ImplComLoaded", fastdelegate::FastDelegate0<>(this, &CRadarDataManager::OnImplComLoaded));
}

CRadarDataManager::~CRadarDataManager() {
    bindings_.Release();
}

void CRadarDataManager::OnImplComLoaded() {
    devices_ = Foundation::QueryInterfaceSetOf<Partsdeck::IRemoteDeviceMgrSet>(&context_, "");
    fileSet_ = Foundation::QueryInterfaceSetOf<Partsdeck::IRemoteFileManagerSet>(&context_, "");
}

bool CRadarDataManager::FetchMapPara(int deviceId) {
    return Fetch(deviceId, kMapParaRequest, kShortReplyLimit, false, mapPara_);
}

bool CRadarDataManager::FetchGuardLines(int deviceId) {
    return Fetch(deviceId, kGuardLineRequest, kLongReplyLimit, false, guardLines_);
}

bool CRadarDataManager::FetchCaps(int deviceId) {
    return Fetch(deviceId, kCapsRequest, kShortReplyLimit, true, caps_);
}

bool CRadarDataManager::Fetch(int deviceId, const char* request, int replyLimit, bool wholeParams,
                              Json::Value& kept) {
    // The fetches share request_ and reply_, so one must finish before the next begins. Zeroing
    // them removes the rest of a longer earlier reply and, with the copy limited to size - 1,
    // keeps the request terminated.
    request_.fill('\0');
    reply_.fill('\0');
    std::strncpy(request_.data(), request, request_.size() - 1);
    if (devices_ && !devices_->TransmitInfoOf.empty()) {
        // A failed call leaves the reply empty, which fails to parse below.
        devices_->TransmitInfoOf(deviceId, request_.data(), reply_.data(), replyLimit, kDeviceWaitMs);
    }
    // The index equals the limit, so reply_ needs at least 4096 elements for the guard lines.
    reply_[static_cast<size_t>(replyLimit)] = '\0';  // the carrier's limit, whatever it wrote
    return KeepReply(reply_.data(), wholeParams, kept);
}

bool CRadarDataManager::KeepReply(const char* reply, bool wholeParams, Json::Value& kept) {
    // Old values are dropped before parsing, so a failed reply cannot leave another device's data
    // behind.
    kept = Json::Value();
    Json::Value root;
    if (!Foundation::ParseJson(reply, root)) {
        return false;
    }
    if ((root.isObject() || root.isNull()) && root.isMember("params")) {
        const Json::Value& params = root["params"];
        if (wholeParams) {
            kept = params;
        } else if (params.isObject() || params.isNull()) {
            // Only the first table entry is kept: a table of [{"MapSize": ...}] leaves the object
            // that holds MapSize. For guard lines that entry is itself the list of lines.
            const Json::Value& table = params["table"];
            if (table.isArray() && !table.empty()) {
                kept = table[0];
            }
        }
    }
    // True means the text was JSON; without the expected keys, kept is null and the getters answer
    // false.
    return true;
}

namespace {

// One request on the device's worker; "" when the call failed. The reply is cut at the carrier's
// limit, as a fetch on the component thread cuts it.
std::string QueryOn(Partsdeck::IDeviceLine& line, const char* request, int replyLimit) {
    // A local buffer, one element larger than the limit, keeps the worker off reply_, which the
    // component thread's fetches use.
    std::vector<char> reply(static_cast<size_t>(replyLimit) + 1, '\0');
    line.TransmitInfo(request, reply.data(), replyLimit);
    reply[static_cast<size_t>(replyLimit)] = '\0';
    return std::string(reply.data());
}

}  // namespace

CRadarDataManager::Replies CRadarDataManager::QueryAll(Partsdeck::IDeviceLine& line) {
    Replies replies;
    replies.mapPara = QueryMapPara(line);
    replies.guardLines = QueryOn(line, kGuardLineRequest, kLongReplyLimit);
    replies.caps = QueryOn(line, kCapsRequest, kShortReplyLimit);
    return replies;
}

// The answer is that of the capabilities reply alone; unreadable guard lines or map parameters
// clear their stored values but do not show here.
bool CRadarDataManager::KeepAll(const Replies& replies) {
    KeepReply(replies.guardLines.c_str(), false, guardLines_);
    return KeepMapView(replies);
}

CRadarDataManager::Replies CRadarDataManager::QueryMapView(Partsdeck::IDeviceLine& line) {
    Replies replies;
    replies.mapPara = QueryMapPara(line);
    replies.caps = QueryOn(line, kCapsRequest, kShortReplyLimit);
    return replies;
}

bool CRadarDataManager::KeepMapView(const Replies& replies) {
    KeepMapPara(replies.mapPara);
    return KeepReply(replies.caps.c_str(), true, caps_);
}

std::string CRadarDataManager::QueryMapPara(Partsdeck::IDeviceLine& line) {
    return QueryOn(line, kMapParaRequest, kShortReplyLimit);
}

void CRadarDataManager::KeepMapPara(const std::string& reply) {
    KeepReply(reply.c_str(), false, mapPara_);
}

bool CRadarDataManager::GetMapDistance(double& distance) const {
    return ReadDouble(KeyPath(mapPara_, "MapSize", "Distance"), distance);
}

bool CRadarDataManager::PixelLinePoint(Json::ArrayIndex index, wpPoint& point) const {
    const Json::Value* line = KeyPath(mapPara_, "MapSize", "PixelLine");
    // A line holding one point has a start but no end: index 1 fails the size test.
    if (line == nullptr || !line->isArray() || line->size() <= index) {
        return false;
    }
    return ReadPoint((*line)[index], point);
}

bool CRadarDataManager::GetPixelLineStart(wpPoint& point) const {
    return PixelLinePoint(0, point);
}

bool CRadarDataManager::GetPixelLineEnd(wpPoint& point) const {
    return PixelLinePoint(1, point);
}

bool CRadarDataManager::GetRadarPixelPoint(wpPoint& point) const {
    const Json::Value* value = KeyPath(mapPara_, "RadarCoordinate", "RadarPixelPoint");
    return value != nullptr && ReadPoint(*value, point);
}

bool CRadarDataManager::GetRadarDirectionAngle(double& angle) const {
    return ReadDouble(KeyPath(mapPara_, "RadarCoordinate", "RadarDirectionAngle"), angle);
}

bool CRadarDataManager::GetDetectionRange(int& range) const {
    return ReadInt(caps_, "DetectionRange", range);
}

bool CRadarDataManager::GetDetectionAngle(int& angle) const {
    return ReadInt(caps_, "DetectionAngle", angle);
}

bool CRadarDataManager::GetGuardLines(std::vector<RadarGuardLine>& lines) const {
    lines.clear();
    if (!guardLines_.isArray() || guardLines_.empty()) {
        return false;
    }
    for (const Json::Value& element : guardLines_) {
        // An entry that is no object still adds a line with default fields, so positions in lines
        // match those in the device's list.
        RadarGuardLine line;
        if (element.isObject()) {
            line.Direction = TextOf(element, "Direction");
            line.LineType = TextOf(element, "LineType");
            line.Name = TextOf(element, "Name");
            // A number counts as well, 1 as true and 0 as false; a missing key reads as null and
            // gives false, and so does a text.
            line.Enable = element["Enable"].isConvertibleTo(Json::booleanValue) && element["Enable"].asBool();
            const Json::Value& polygon = element["Polygon"];
            for (Json::ArrayIndex i = 0; polygon.isArray() && i < polygon.size(); ++i) {
                wpPoint point{};
                if (ReadPoint(polygon[i], point)) {
                    line.Polygon.push_back(point);
                }
            }
        }
        lines.push_back(std::move(line));
    }
    return true;
}

}  // namespace Avcore
