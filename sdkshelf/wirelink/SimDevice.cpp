/*
 * Plays the part of one camera or radar from a JSON entry: logins, streams, records, files,
 * configuration, camera movement and JSON-RPC calls. Load fills the tables and has to finish
 * before other threads use the device, as it takes no lock. Requests enter through
 * AnswerWithAttachment, which holds mutex_ while AnswerLocked routes them to a private handler or
 * a service member. Many calls name an object number that a factory call handed out earlier and
 * destroy ends. The private handlers run with mutex_ already held, so they must not call the
 * public methods that lock it.
 */
#include "sdkshelf/wirelink/SimDevice.h"
#include "sdkshelf/wirelink/RadarCalibration.h"

#include "sdkshelf/streamformat/JpegCodec.h"
#include "sdkshelf/streamformat/Picture.h"
#include "sdkshelf/wirelink/RecordClock.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace Wirelink {

namespace {

// Error codes of device JSON-RPC replies.
constexpr int kRpcMethodNotFound = 268894209;
constexpr int kRpcBadRequest = 268894210;
constexpr int kRpcBadObject = 268894211;
constexpr int kRpcUnknownConfig = 268959743;
constexpr int kRpcNoSuchFile = 285409282;
constexpr int64_t kMaxUploadBytes = 64LL * 1024 * 1024;

// A radar's map picture, {"path", "width", "height"}: light paper with a grid of eight by eight
// cells and the map's size written on it, as a JPEG file.
std::vector<uint8_t> PaintRadarMap(const Json::Value& spec) {
    constexpr int kCells = 8;
    const int width = std::clamp(spec.get("width", 800).asInt(), 16, 4096);
    const int height = std::clamp(spec.get("height", 600).asInt(), 16, 4096);
    Streamformat::Picture picture(width, height, Streamformat::Rgb{214, 206, 180});
    const Streamformat::Rgb line{150, 146, 128};
    for (int i = 1; i < kCells; ++i) {
        picture.FillRect(width * i / kCells, 0, 1, height, line);
        picture.FillRect(0, height * i / kCells, width, 1, line);
    }
    picture.DrawText(4, 4, "MAP " + std::to_string(width) + "x" + std::to_string(height), 1, Streamformat::Rgb{90, 86, 70});
    return Streamformat::JpegCodec::Encode(picture, 90);
}

// Each missing member keeps the default of StreamParams, and a given one is forced into range, so
// a frameRate of 0 becomes 1 and code dividing by the rate never meets zero. A value that is no
// object yields all defaults.
StreamParams ReadStream(const Json::Value& value) {
    StreamParams params;
    if (!value.isObject()) {
        return params;
    }
    params.width = std::clamp(value.get("width", params.width).asInt(), 16, 4096);
    params.height = std::clamp(value.get("height", params.height).asInt(), 16, 4096);
    params.frameRate = std::clamp(value.get("frameRate", params.frameRate).asInt(), 1, 100);
    params.quality = std::clamp(value.get("quality", params.quality).asInt(), 10, 100);
    return params;
}

std::vector<std::string> ReadNames(const Json::Value& list) {
    std::vector<std::string> names;
    if (!list.isArray()) {
        return names;
    }
    for (const Json::Value& item : list) {
        if (item.isString()) {
            names.push_back(item.asString());
        }
    }
    return names;
}

// Expects text that passed IsHex, because std::stoi throws when a pair does not start with a hex
// digit. "0aff" becomes the two bytes 0x0a and 0xff.
std::vector<uint8_t> FromHex(const std::string& text) {
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < text.size(); i += 2) {
        bytes.push_back(static_cast<uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

// Cuts the text to capacity - 1 bytes and always writes the terminator, so capacity must be at
// least 1. Bytes after the terminator are left as they were, which is why callers clear the
// structure first where that matters.
void CopyText(char* target, size_t capacity, const std::string& text) {
    const size_t count = std::min(text.size(), capacity - 1);
    std::memcpy(target, text.data(), count);
    target[count] = '\0';
}

// Empty text passes and later gives an empty block. The cast to unsigned char is needed because
// isxdigit is undefined for negative char values.
bool IsHex(const std::string& text) {
    return text.size() % 2 == 0 && std::all_of(text.begin(), text.end(), [](char c) {
               return std::isxdigit(static_cast<unsigned char>(c));
           });
}

}  // namespace

// Fails only for an entry without a usable address; damaged list items further down are skipped
// instead. The order of the steps matters in several places, since later parts read or add to
// tables filled by earlier ones.
bool SimDevice::Load(const Json::Value& entry, std::string& error) {
    if (!entry.isObject() || !entry["address"].isString() || entry["address"].asString().empty()) {
        error = "a device without \"address\"";
        return false;
    }
    address_ = entry["address"].asString();
    port_ = entry.get("port", port_).asInt();
    channels_ = std::clamp(entry.get("channels", 1).asInt(), 1, 255);
    // A missing member reads as null, and looping over null runs no turns, so absent lists need no
    // test. When two scripts name the same channel, the later one replaces the earlier.
    for (const Json::Value& analysis : entry["analysis"]) {
        auto script = std::make_shared<AnalysisScript>();
        if (script->Load(analysis)) {
            analysis_[script->Channel()] = script;
        }
    }
    // "fisheye": {"channel": c, "installKind": k}, or a list of them; the channel defaults to 0.
    Json::Value lenses = entry["fisheye"];
    // A single object is wrapped into a list so that one loop serves both forms. A missing
    // "fisheye" becomes a list holding one null, which the isObject test below drops.
    if (!lenses.isArray()) {
        Json::Value one = lenses;
        lenses = Json::Value(Json::arrayValue);
        lenses.append(one);
    }
    for (const Json::Value& lens : lenses) {
        if (lens.isObject()) {
            fisheye_[lens.get("channel", 0).asInt()] = lens.get("installKind", 1).asInt();
        }
    }
    for (const Json::Value& display : entry["osd"]) {
        auto script = std::make_shared<OsdScript>();
        if (script->Load(display)) {
            osd_[script->Channel()] = script;
        }
    }
    serialNumber_ = entry.get("serialNumber", "SIM-" + address_).asString();
    deviceType_ = entry.get("deviceType", "IPC").asString();
    registration_ = entry.get("registration", "").asString();
    maxConnections_ = std::max(entry.get("maxConnections", 0).asInt(), 0);
    // At least 1, so that a bad password is always needed before an account locks.
    lockAfter_ = std::max(entry.get("lockAfter", 5).asInt(), 1);
    forcedLoginCode_ = entry.get("loginError", 0).asInt();
    uploadRefusal_ = entry.get("uploadRefusal", 0).asInt();
    httpFiles_ = entry.get("httpFiles", false).asBool();
    httpDigest_ = entry.get("httpDigest", false).asBool();

    // The rights table: names, or {"name", "id"} objects; ids run from 1 unless given.
    int32_t nextId = 1;
    for (const Json::Value& right : entry["rights"]) {
        if (right.isString()) {
            rights_.push_back({nextId++, right.asString()});
        } else if (right.isObject() && right["name"].isString()) {
            // The counter advances even when an id is given, because the default argument is
            // evaluated either way. The list "A", {"name": "B", "id": 10}, "C" therefore gets the
            // ids 1, 10 and 3.
            rights_.push_back({right.get("id", nextId++).asInt(), right["name"].asString()});
        }
    }
    // A "users" array takes precedence. Otherwise a single "user" with "password" makes one
    // account that holds every right in the table, which is why the rights are read before the
    // users.
    if (entry["users"].isArray()) {
        for (const Json::Value& user : entry["users"]) {
            if (!user.isObject()) {
                continue;
            }
            DeviceUser account;
            account.name = user.get("name", "").asString();
            account.password = user.get("password", "").asString();
            account.rights = ReadNames(user["rights"]);
            account.locked = user.get("locked", false).asBool();
            account.blacklisted = user.get("blacklisted", false).asBool();
            users_.push_back(account);
        }
    } else if (entry["user"].isString()) {
        DeviceUser account;
        account.name = entry["user"].asString();
        account.password = entry.get("password", "").asString();
        for (const DeviceRight& right : rights_) {
            account.rights.push_back(right.name);
        }
        users_.push_back(account);
    }

    const Json::Value& streams = entry["streams"];
    for (const char* name : {"main", "extra1", "extra2", "extra3"}) {
        if (streams.isMember(name)) {
            streams_[name] = ReadStream(streams[name]);
        }
    }
    // An entry that names none of the four streams still offers a main one with default
    // parameters. One that lists just an extra stream gets no main stream added.
    if (streams_.empty()) {
        streams_["main"] = StreamParams{};
    }
    const Json::Value& devConfig = entry["devConfig"];
    if (devConfig.isObject()) {
        for (const std::string& key : devConfig.getMemberNames()) {
            const std::string hex = devConfig[key].asString();
            if (IsHex(hex)) {
                // The member name is the command number written as text, the same number DevConfig
                // is later asked for. Values that are not an even run of hex digits are left out.
                devConfig_[std::atoi(key.c_str())] = FromHex(hex);
            }
        }
    }
    for (const Json::Value& item : entry["records"]) {
        WirelinkApi::RecordTime start{};
        WirelinkApi::RecordTime end{};
        // A record needs two readable times, and below that an end after its start; otherwise it
        // is skipped without failing the load.
        if (!item.isObject() || !ParseTimeText(item.get("start", "").asString(), start) ||
            !ParseTimeText(item.get("end", "").asString(), end)) {
            continue;
        }
        SimRecord record;
        record.channel = item.get("channel", 0).asInt();
        record.type = item.get("type", 0).asInt();
        record.start = ToSeconds(start);
        record.end = ToSeconds(end);
        if (record.end <= record.start) {
            continue;
        }
        record.file = item.get("file", "/mnt/sd/" + std::to_string(record.channel) + "/" +
                                           std::to_string(record.start) + ".dav")
                          .asString();
        // Without a size, a record counts 64 KiB for each second, so one hour makes 3600 * 64 =
        // 230400 KiB.
        record.lengthKiB = item.get("sizeKiB", static_cast<int>((record.end - record.start) * 64)).asInt();
        record.disk = item.get("disk", 0).asInt();
        // Defaults to the count of records accepted so far plus one. This runs before the sort, so
        // default clusters follow the order of the configuration and not the order of time.
        record.cluster = item.get("cluster", static_cast<int>(records_.size()) + 1).asInt();
        records_.push_back(record);
    }
    // Records and FindRecord walk this vector from the front, so searches return records by start
    // time, with the lower channel first when two start together.
    std::sort(records_.begin(), records_.end(), [](const SimRecord& a, const SimRecord& b) {
        return a.start != b.start ? a.start < b.start : a.channel < b.channel;
    });
    const Json::Value& files = entry["files"];
    if (files.isObject()) {
        for (const std::string& name : files.getMemberNames()) {
            const std::string text = files[name].asString();
            files_[name] = std::vector<uint8_t>(text.begin(), text.end());
        }
    }
    snap_.Load(entry);
    statistics_.Load(entry);
    // These tables, and files_ above, must be filled before LoadRadar, which adds its own entries
    // to them. Loaded afterwards, config_ and methods_ would be overwritten and the radar's parts
    // lost.
    config_ = entry.get("config", Json::Value(Json::objectValue));
    methods_ = entry.get("methods", Json::Value(Json::objectValue));
    radiometry_ = entry.get("radiometry", Json::Value());
    LoadRadar(entry["radar"]);
    // Comes after LoadRadar, which resets this value and takes the radar's own one. A result at
    // the top level of the entry therefore wins over the one inside "radar".
    if (entry.isMember("calibrateResult")) {
        radarCalibrateResult_ = entry["calibrateResult"];
    }
    thermal_.Load(entry);
    splice_.Load(entry);
    const Json::Value& presets = entry["presets"];
    presets_ = Json::Value(Json::arrayValue);
    // Presets come either as one list per channel or as a flat list for channel 0. [[a],[b]] is
    // kept as it stands, while [a,b] becomes [[a,b]]; the first element alone decides which form
    // it is.
    if (presets.isArray() && !presets.empty() && presets[0].isArray()) {
        presets_ = presets;
    } else if (presets.isArray()) {
        presets_.append(presets);
    }
    return true;
}

// An empty optional means an unknown user, which differs from a known user with an empty password.
// The password is returned as a copy, so it stays valid after the lock is released.
std::optional<std::string> SimDevice::PasswordOf(const std::string& user) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto account =
        std::find_if(users_.begin(), users_.end(), [&](const DeviceUser& u) { return u.name == user; });
    if (account == users_.end()) {
        return std::nullopt;
    }
    return account->password;
}

// The order of the checks decides which code a client sees when several apply: offline, then the
// configured login error, registration, unknown user, blacklist, lock, and the password last.
int32_t SimDevice::CheckLogin(const std::string& user, const std::string& password, int32_t loginType,
                              const std::string& registration) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (offline_) {
        return WirelinkApi::kLoginTimeout;
    }
    if (forcedLoginCode_ != 0) {
        return forcedLoginCode_;
    }
    // Login type 2 has to name the device's registration. A mismatch looks like a device that does
    // not answer, not like a refused account.
    if (loginType == 2 && registration != registration_) {
        return WirelinkApi::kLoginTimeout;
    }
    auto account =
        std::find_if(users_.begin(), users_.end(), [&](const DeviceUser& u) { return u.name == user; });
    if (account == users_.end()) {
        return WirelinkApi::kLoginNoSuchUser;
    }
    if (account->blacklisted) {
        return WirelinkApi::kLoginBlacklisted;
    }
    // Tested before the password, so the correct password does not open a locked account.
    if (account->locked) {
        return WirelinkApi::kLoginLocked;
    }
    if (account->password != password) {
        // With lockAfter_ at 5, the fifth bad password in a row sets the lock but is still
        // answered as a bad password; the sixth attempt gets the locked code. A successful login
        // sets the count back to zero.
        if (++account->failedLogins >= lockAfter_) {
            account->locked = true;
        }
        return WirelinkApi::kLoginBadPassword;
    }
    account->failedLogins = 0;
    return WirelinkApi::kLoginOk;
}

void SimDevice::FillDeviceInfo(WirelinkApi::DeviceInfo& info) const {
    // Clears the whole structure, so fields not set below read as zero. The channel count fits its
    // single byte because Load keeps it within 1 to 255.
    std::memset(&info, 0, sizeof(info));
    CopyText(info.serialNumber, sizeof(info.serialNumber), serialNumber_);
    info.channels = static_cast<uint8_t>(channels_);
    info.disks = 1;
}

// Translates the accounts, which hold rights by name, into a block that holds them by id. Both
// tables are cut at the block's fixed sizes. Slots beyond the two counts are not touched, so
// readers must go by the counts.
void SimDevice::FillRights(WirelinkApi::UserRightsBlock& block) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const int rightCount = std::min<int>(static_cast<int>(rights_.size()), WirelinkApi::kMaxRights);
    block.rightCount = rightCount;
    for (int i = 0; i < rightCount; ++i) {
        block.rights[i].id = rights_[i].id;
        CopyText(block.rights[i].name, sizeof(block.rights[i].name), rights_[i].name);
    }
    const int userCount = std::min<int>(static_cast<int>(users_.size()), WirelinkApi::kMaxUsers);
    block.userCount = userCount;
    for (int u = 0; u < userCount; ++u) {
        WirelinkApi::UserRecord& record = block.users[u];
        // Users are numbered by their place in the list, starting at 1.
        record.id = u + 1;
        CopyText(record.name, sizeof(record.name), users_[u].name);
        int held = 0;
        for (const std::string& name : users_[u].rights) {
            auto right = std::find_if(rights_.begin(), rights_.end(),
                                      [&](const DeviceRight& r) { return r.name == name; });
            // A name missing from the rights table is dropped, as are rights beyond the limit per
            // user. Since held grows only when an id is stored, rightIds has no gaps: names A, X,
            // B with X unknown give two ids.
            if (right != rights_.end() && held < WirelinkApi::kMaxRightsPerUser) {
                record.rightIds[held++] = right->id;
            }
        }
        record.rightCount = held;
    }
}

// The default type and the main type share one stream. The result is empty both for an unknown
// type and for a known one that the device was not configured with.
std::optional<StreamParams> SimDevice::Stream(int32_t sdkStreamType) const {
    const char* name = nullptr;
    switch (sdkStreamType) {
        case WirelinkApi::kStreamDefault:
        case WirelinkApi::kStreamMain:
            name = "main";
            break;
        case WirelinkApi::kStreamExtra1:
            name = "extra1";
            break;
        case WirelinkApi::kStreamExtra2:
            name = "extra2";
            break;
        case WirelinkApi::kStreamExtra3:
            name = "extra3";
            break;
        default:
            return std::nullopt;
    }
    auto found = streams_.find(name);
    if (found == streams_.end()) {
        return std::nullopt;
    }
    return found->second;
}

// The reverse of what FindRecord reads: the start goes out through FromSeconds and comes back
// through ToSeconds as the same second, so a client can hand this structure back to name the
// record.
WirelinkApi::RecordFileInfo SimRecord::Info() const {
    WirelinkApi::RecordFileInfo info{};
    info.channel = channel;
    CopyText(info.filePath, sizeof(info.filePath), file);
    info.recordType = type;
    info.length = lengthKiB;
    info.startTime = FromSeconds(start);
    info.endTime = FromSeconds(end);
    info.disk = disk;
    info.startCluster = cluster;
    return info;
}

// Finds records that overlap the span, not just those lying inside it. Ends are exclusive: a
// record from 100 to 200 matches the span 150 to 160 but not 200 to 300. Type 0 accepts records of
// all types.
std::vector<SimRecord> SimDevice::Records(int channel, int type, int64_t from, int64_t to) const {
    std::vector<SimRecord> found;
    for (const SimRecord& record : records_) {
        if (record.channel == channel && (type == 0 || record.type == type) && record.end > from &&
            record.start < to) {
            found.push_back(record);
        }
    }
    return found;
}

std::optional<SimRecord> SimDevice::FindRecord(const WirelinkApi::RecordFileInfo& info) const {
    // strnlen stops at the array's size, so a path that fills the field without a terminator is
    // not read past its end.
    const std::string path(info.filePath, strnlen(info.filePath, sizeof(info.filePath)));
    const int64_t start = ToSeconds(info.startTime);
    for (const SimRecord& record : records_) {
        // A given path decides alone; channel and start second are compared only when the path is
        // empty, and then the start has to match exactly.
        if (!path.empty() ? record.file == path : (record.channel == info.channel && record.start == start)) {
            return record;
        }
    }
    return std::nullopt;
}

// Returns a copy made under the lock, so a later upload cannot change it in the caller's hands. A
// missing file and an empty one both give no bytes; HasFile tells them apart.
std::vector<uint8_t> SimDevice::FileContents(const std::string& name) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = files_.find(name);
    return found == files_.end() ? std::vector<uint8_t>{} : found->second;
}

bool SimDevice::HasFile(const std::string& name) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return files_.count(name) != 0;
}

std::vector<uint8_t> SimDevice::DevConfig(int32_t command) const {
    auto found = devConfig_.find(command);
    return found == devConfig_.end() ? std::vector<uint8_t>{} : found->second;
}

// The snapshot service is also called from AnswerLocked, so this accessor and its neighbours take
// the same mutex to keep a request from changing it halfway through.
std::optional<Json::Value> SimDevice::SnapScript(int index) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return snap_.Script(index);
}

int SimDevice::SnapScriptCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return snap_.ScriptCount();
}

bool SimDevice::SnapScriptsOnAttach() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return snap_.ScriptsOnAttach();
}

// A radar's map configuration and guard lines join the device's configuration tables, its
// capabilities answer "radarAdaptor.getCapsEx", and its target script is kept for the subscriptions.
void SimDevice::LoadRadar(const Json::Value& radar) {
    // Reset first, so that a device without a radar section answers null for both.
    radarTargets_ = Json::Value();
    radarCalibrateResult_ = Json::Value();
    if (!radar.isObject()) {
        return;
    }
    for (const char* name : {"MapPara", "RadarGuardLine"}) {
        if (radar.isMember(name)) {
            // Configuration tables are lists by channel. Wrapping the value in a list of one lets
            // GetConfig find it under channel 0.
            Json::Value table(Json::arrayValue);
            table.append(radar[name]);
            config_[name] = table;
        }
    }
    if (radar.isMember("radarAdaptor.getCapsEx")) {
        Json::Value reply;
        // Having "result" in the stored value makes AnswerLocked return it as it is instead of
        // wrapping it a second time.
        reply["result"] = true;
        reply["params"] = radar["radarAdaptor.getCapsEx"];
        methods_["radarAdaptor.getCapsEx"] = reply;
    }
    radarTargets_ = radar["targets"];
    radarCalibrateResult_ = radar["calibrateResult"];
    const Json::Value& map = radar["mapPicture"];
    if (map.isObject() && map["path"].isString() && !map["path"].asString().empty()) {
        // Replaces an entry of the same path from "files". calculateRealSize looks at
        // kRadarMapFile alone, so a picture painted under another path can be downloaded but gives
        // no scale.
        files_[map["path"].asString()] = PaintRadarMap(map);
    }
}

Json::Value SimDevice::RadarCalibrateResult() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return radarCalibrateResult_;
}

Json::Value SimDevice::RadarTargets() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return radarTargets_;
}

SnapService::Repeat SimDevice::SnapRepeat() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return snap_.Repeating();
}

int SimDevice::NextPicID() {
    std::lock_guard<std::mutex> lock(mutex_);
    return snap_.NextPicID();
}

Json::Value SimDevice::SnapState() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return snap_.State();
}

bool SimDevice::Offline() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return offline_;
}

// Here the flag only turns CheckLogin's answer into a timeout; JSON-RPC requests are still
// answered. Other code that should respect it has to ask Offline.
void SimDevice::SetOffline(bool offline) {
    std::lock_guard<std::mutex> lock(mutex_);
    offline_ = offline;
}

Json::Value SimDevice::Error(int code, const char* message) {
    Json::Value reply;
    reply["result"] = false;
    reply["error"]["code"] = code;
    reply["error"]["message"] = message;
    return reply;
}

// For calls that carry no binary data. The empty vector serves as input and output alike, and
// bytes that a download would deliver are dropped.
Json::Value SimDevice::Answer(const Json::Value& request) {
    std::vector<uint8_t> none;
    return AnswerWithAttachment(request, none, none);
}

Json::Value SimDevice::AnswerWithAttachment(const Json::Value& request,
                                            const std::vector<uint8_t>& attachmentIn,
                                            std::vector<uint8_t>& attachmentOut) {
    // Held for the entire request, so one request sees and changes the device's state as a unit.
    std::lock_guard<std::mutex> lock(mutex_);
    Json::Value reply;
    try {
        // Handlers convert JSON values without testing each type first; jsoncpp throws on an
        // impossible conversion, and the catch turns that into an error reply. Changes made before
        // the throw are not undone.
        reply = AnswerLocked(request, attachmentIn, attachmentOut);
    } catch (const Json::Exception&) {
        reply = Error(kRpcBadRequest, "Invalid params");
    }
    // Added after the handler, so error replies carry the request's id too and a client can match
    // them.
    if (request.isObject() && request.isMember("id")) {
        reply["id"] = request["id"];
    }
    return reply;
}

Json::Value SimDevice::AnswerLocked(const Json::Value& request, const std::vector<uint8_t>& attachmentIn,
                                    std::vector<uint8_t>& attachmentOut) {
    if (!request.isObject() || !request["method"].isString()) {
        return Error(kRpcBadRequest, "Invalid request");
    }
    const std::string method = request["method"].asString();
    const Json::Value& params = request["params"];
    // Split at the last dot, so a service name may contain dots itself: "a.b.c" gives service
    // "a.b" and call "c". A method without a dot is its own service and has an empty call.
    const size_t dot = method.rfind('.');
    const std::string service = dot == std::string::npos ? method : method.substr(0, dot);
    const std::string call = dot == std::string::npos ? "" : method.substr(dot + 1);

    // Configured answers come before everything built in, so an entry can override any method
    // below.
    if (methods_.isMember(method)) {
        const Json::Value& canned = methods_[method];
        // A stored object with "result" is a complete reply, which also allows configured
        // failures. Anything else is taken as the params: {"x": 1} is answered as {"result": true,
        // "params": {"x": 1}}.
        if (canned.isObject() && canned.isMember("result")) {
            return canned;
        }
        Json::Value reply;
        reply["result"] = true;
        reply["params"] = canned;
        return reply;
    }
    if (method == "configManager.getConfig") {
        return GetConfig(params);
    }
    if (method == "configManager.setConfig") {
        return SetConfig(params);
    }
    if (method == "global.setCurrentTime" || method == "global.getCurrentTime") {
        return Clock(call, params);
    }
    if (method == "magicBox.getDeviceType") {
        Json::Value reply;
        reply["result"] = true;
        reply["params"]["type"] = deviceType_;
        return reply;
    }
    if (method == "magicBox.getSerialNo") {
        Json::Value reply;
        reply["result"] = true;
        reply["params"]["sn"] = serialNumber_;
        return reply;
    }
    // ".factory.instance" has 17 characters, and the longer-than test ensures a service name
    // stands before it. "ptz.factory.instance" creates an instance of "ptz".
    if (method.size() > 17 && method.compare(method.size() - 17, 17, ".factory.instance") == 0) {
        return FactoryInstance(method.substr(0, method.size() - 17), params);
    }
    if (call == "destroy") {
        const int object = request.get("object", 0).asInt();
        auto found = instances_.find(object);
        // The number must belong to the service that the method names, so one service cannot
        // destroy another's instance.
        if (found == instances_.end() || found->second.service != service) {
            return Error(kRpcBadObject, "Invalid object");
        }
        instances_.erase(found);
        Json::Value reply;
        reply["result"] = true;
        return reply;
    }
    if (StatisticsService::Serves(method)) {
        auto instance = instances_.find(request.get("object", 0).asInt());
        // Among the statistics methods only HeatMap insists on an instance. The others use an
        // instance's channel if the request names one and fall back to channel 0.
        if (service == "HeatMap" && (instance == instances_.end() || instance->second.service != service)) {
            return Error(kRpcBadObject, "Invalid object");
        }
        return statistics_.Answer(method, params, instance == instances_.end() ? 0 : instance->second.channel,
                                  attachmentOut);
    }
    if (service == "ptz") {
        return Ptz(call, request);
    }
    if (method == "RadiometryManager.getRandomPointTemper") {
        return PointTemperature(params);
    }
    // An empty result means the method is not one this service knows, and the search goes on with
    // the next. Place new handlers with that order in mind: the first one that answers ends the
    // search.
    if (auto answered = thermal_.Answer(method, params, attachmentOut)) {
        return *answered;
    }
    if (auto answered = splice_.Answer(method, params, attachmentIn, files_)) {
        return *answered;
    }
    if (method == "radarAdaptor.calculateRealSize") {
        // No file, or one without a readable JPEG size, leaves the size empty; RadarRealSize then
        // returns null, which becomes the error below.
        auto map = files_.find(kRadarMapFile);
        const Json::Value reply =
            RadarRealSize(params, map == files_.end() ? std::nullopt : JpegPictureSize(map->second));
        return reply.isNull() ? Error(kRpcBadRequest, "No map picture or no usable scale line") : reply;
    }
    if (service == "FileManager") {
        return FileManager(call, request, attachmentIn, attachmentOut);
    }
    if (SnapService::Serves(service)) {
        // Snapshots and face library changes name the instance the device handed out.
        const bool needsInstance = method == "snapManager.snapshot" || service == "faceRecognitionServer";
        auto instance = instances_.find(request.get("object", 0).asInt());
        if (needsInstance && (instance == instances_.end() || instance->second.service != service)) {
            return Error(kRpcBadObject, "Invalid object");
        }
        return snap_.Answer(method, request, attachmentIn, channels_);
    }
    return Error(kRpcMethodNotFound, "Method not found");
}

// The device clock: a time set is kept (it does not run on) and read back; before any, the host's.
Json::Value SimDevice::Clock(const std::string& call, const Json::Value& params) {
    Json::Value reply;
    if (call == "getCurrentTime") {
        // An empty clock_ means no time was set yet, and the host's local time is formatted
        // instead.
        std::string time = clock_;
        if (time.empty()) {
            const std::time_t now = std::time(nullptr);
            std::tm local{};
            localtime_r(&now, &local);
            char text[32];
            std::strftime(text, sizeof(text), "%Y-%m-%d %H:%M:%S", &local);
            time = text;
        }
        reply["result"] = true;
        reply["params"]["time"] = time;
        return reply;
    }
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    char end = 0;
    const std::string time = params.isObject() && params["time"].isString() ? params["time"].asString() : "";
    // The text needs exactly 19 characters, and the seventh conversion has to find nothing left
    // after the seconds. The text is stored unchanged once its fields pass the ranges, and
    // getCurrentTime returns it as given.
    if (time.size() != 19 ||
        std::sscanf(time.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &year, &month, &day, &hour, &minute, &second,
                    &end) != 6 ||
        year < 2000 || year > 2037 || month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 ||
        minute > 59 || second > 59 || hour < 0 || minute < 0 || second < 0) {
        return Error(kRpcBadRequest, "Invalid time");
    }
    clock_ = time;
    reply["result"] = true;
    return reply;
}

Json::Value SimDevice::GetConfig(const Json::Value& params) {
    if (!params.isObject() || !params["name"].isString() || !config_.isMember(params["name"].asString())) {
        return Error(kRpcUnknownConfig, "Unknown configuration");
    }
    Json::Value table = config_[params["name"].asString()];
    // Without a channel the whole table is returned, and for a table that is no list the channel
    // is ignored. A negative channel makes asUInt throw, which AnswerWithAttachment reports as
    // invalid params.
    if (params.isMember("channel") && params["channel"].isIntegral() && table.isArray()) {
        const Json::ArrayIndex channel = params["channel"].asUInt();
        if (channel >= table.size()) {
            return Error(kRpcUnknownConfig, "No such channel");
        }
        // Copied out first, because the element lives inside the very table being replaced.
        table = Json::Value(table[channel]);
    }
    Json::Value reply;
    reply["result"] = true;
    reply["params"]["table"] = table;
    return reply;
}

Json::Value SimDevice::SetConfig(const Json::Value& params) {
    if (!params.isObject() || !params["name"].isString() || !params.isMember("table")) {
        return Error(kRpcBadRequest, "Invalid request");
    }
    // Indexing creates a null entry for a name not seen before, so setting an unknown
    // configuration adds it. A channel given with such a new name has no effect, since null is no
    // list, and the table is stored whole.
    Json::Value& table = config_[params["name"].asString()];
    if (params.isMember("channel") && params["channel"].isIntegral() && table.isArray()) {
        const Json::ArrayIndex channel = params["channel"].asUInt();
        if (channel >= table.size()) {
            return Error(kRpcUnknownConfig, "No such channel");
        }
        table[channel] = params["table"];
    } else {
        table = params["table"];
    }
    Json::Value reply;
    reply["result"] = true;
    return reply;
}

Json::Value SimDevice::PointTemperature(const Json::Value& params) const {
    const Json::Value& rows = radiometry_["temperatures"];
    // Without a temperature grid the device answers as if it lacked the method altogether, before
    // it looks at the parameters.
    if (!radiometry_.isObject() || !rows.isArray() || rows.empty() || !rows[0].isArray() || rows[0].empty()) {
        return Error(kRpcMethodNotFound, "Method not found");
    }
    const Json::Value& coordinate = params.isObject() ? params["coordinate"] : Json::Value();
    const int channel = params.isObject() && params["channel"].isIntegral() ? params["channel"].asInt() : -1;
    if (channel < 0 || channel >= channels_ || !coordinate.isArray() || coordinate.size() != 2 ||
        !coordinate[0].isIntegral() || !coordinate[1].isIntegral()) {
        return Error(kRpcBadRequest, "Invalid params");
    }
    const int64_t x = coordinate[0].asInt64();
    const int64_t y = coordinate[1].asInt64();
    if (x < 0 || x > 8191 || y < 0 || y > 8191) {
        return Error(kRpcBadRequest, "Coordinate outside the picture");
    }
    // The cells divide the grid evenly, rows from the top.
    const Json::Value& row = rows[static_cast<Json::ArrayIndex>(y * rows.size() / 8192)];
    // With 4 rows, y = 5000 gives 5000 * 4 / 8192 = row 2; with 8 cells, x = 8191 gives cell 7, so
    // the largest coordinate stays inside. The width is taken from the chosen row, so rows may
    // differ in length. An empty row reads as null and is reported as 0.0.
    const Json::Value& cell = row.isArray() && !row.empty()
                                  ? row[static_cast<Json::ArrayIndex>(x * row.size() / 8192)]
                                  : Json::Value();
    Json::Value reply;
    reply["result"] = true;
    reply["params"]["pointTempInfo"]["TemperAver"] = cell.isNumeric() ? cell.asDouble() : 0.0;
    reply["params"]["pointTempInfo"]["TemperatureUnit"] = radiometry_.get("unit", "Centigrade");
    return reply;
}

// Counts the instances that were created for the service and not yet destroyed, whatever their
// channel.
int SimDevice::LiveObjects(const std::string& service) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(std::count_if(instances_.begin(), instances_.end(),
                                          [&](const auto& entry) { return entry.second.service == service; }));
}

// Serves the heat-map subscription calls: attach hands out a SID, getHeatMap fills messages for
// it, and detach ends it. It takes the lock itself and is not reached through AnswerLocked.
Json::Value SimDevice::VideoStatRequest(const Json::Value& request, std::vector<StatisticsService::Message>& messages,
                                        uint32_t& sidOut) {
    std::lock_guard<std::mutex> lock(mutex_);
    const std::string method = request.get("method", "").asString();
    // A method without a dot is kept whole, since npos + 1 wraps to 0.
    const std::string call = method.substr(method.rfind('.') + 1);
    const Json::Value& params = request["params"];
    auto instance = instances_.find(request.get("object", 0).asInt());
    if (instance == instances_.end() || instance->second.service != "videoStatServer") {
        return Error(kRpcBadObject, "Invalid object");
    }
    const int channel = instance->second.channel;
    // A configured fault comes before all further checks, so even an attach can be refused.
    if (const int code = statistics_.FaultOf(channel, call)) {
        return Error(code, "Refused");
    }
    Json::Value reply;
    reply["result"] = true;
    if (call == "attachHeatMapProc") {
        sidOut = nextHeatSid_++;
        // Ties the SID to the instance that attached it; the check below refuses it when it comes
        // with another object.
        heatSids_[sidOut] = instance->first;
        return reply;
    }
    const uint32_t sid = params.isObject() ? params.get("SID", 0).asUInt() : 0;
    auto known = heatSids_.find(sid);
    if (known == heatSids_.end() || known->second != instance->first) {
        return Error(kRpcBadRequest, "Invalid SID");
    }
    sidOut = sid;
    if (call == "detachHeatMapProc") {
        heatSids_.erase(known);
        return reply;
    }
    if (call != "getHeatMap") {
        return Error(kRpcMethodNotFound, "Method not found");
    }
    // Messages for the subscription go into the caller's vector while the reply only confirms the
    // request. A channel with nothing to report becomes an error.
    if (!statistics_.HeatMapMessages(channel, params["condition"], sid, messages)) {
        return Error(kRpcUnknownConfig, "No statistics");
    }
    return reply;
}

// Accepts any service name and fixes the channel for the instance's lifetime; later calls take the
// channel from here. A missing channel means 0.
Json::Value SimDevice::FactoryInstance(const std::string& service, const Json::Value& params) {
    int channel = 0;
    if (params.isObject() && params["channel"].isIntegral()) {
        channel = params["channel"].asInt();
    }
    if (channel < 0 || channel >= channels_) {
        return Error(kRpcBadRequest, "No such channel");
    }
    // Destroying an instance does not give its number back, so an old number does not reach a
    // newer instance.
    const int object = nextInstance_++;
    instances_[object] = Instance{service, channel};
    Json::Value reply;
    // The object number stands where other replies have true; clients send it back as "object".
    reply["result"] = object;
    return reply;
}

Json::Value SimDevice::FileManager(const std::string& call, const Json::Value& request,
                                   const std::vector<uint8_t>& attachmentIn,
                                   std::vector<uint8_t>& attachmentOut) {
    const Json::Value& params = request["params"];
    if (!params.isObject()) {
        return Error(kRpcBadRequest, "Invalid params");
    }
    // Asking whether an upload is welcome needs no instance; every other call here does.
    if (call != "preUploadFile") {
        auto instance = instances_.find(request.get("object", 0).asInt());
        if (instance == instances_.end() || instance->second.service != "FileManager") {
            return Error(kRpcBadObject, "Invalid object");
        }
    }
    Json::Value reply;
    if (call == "downloadFile" || call == "downloadPiece") {
        auto file = files_.find(params.get("fileName", "").asString());
        if (file == files_.end()) {
            return Error(kRpcNoSuchFile, "No such file");
        }
        const std::vector<uint8_t>& bytes = file->second;
        size_t offset = 0;
        size_t length = bytes.size();
        if (call == "downloadPiece") {
            // Both numbers are cut to the file. For 100 bytes, offset 90 and needLength 50 send 10
            // bytes with a packetLength of 10 and a fileLength of 100. An offset beyond the end
            // sends an empty piece and no error.
            offset = std::min<size_t>(
                static_cast<size_t>(std::max<int64_t>(params.get("offset", 0).asInt64(), 0)), bytes.size());
            length = std::min<size_t>(
                static_cast<size_t>(std::max<int64_t>(params.get("needLength", 0).asInt64(), 0)),
                bytes.size() - offset);
            reply["params"]["packetLength"] = static_cast<Json::UInt>(length);
        }
        attachmentOut.assign(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                             bytes.begin() + static_cast<std::ptrdiff_t>(offset + length));
        reply["result"] = true;
        reply["params"]["fileLength"] = static_cast<Json::UInt>(bytes.size());
        return reply;
    }
    if (call == "preUploadFile") {
        const int64_t length = params.get("fileLength", 0).asInt64();
        const bool accepted = uploadRefusal_ == 0 && length > 0 && length <= kMaxUploadBytes &&
                              !params.get("filePath", "").asString().empty();
        // A refused upload is still a successful call; the refusal is in Continue2Upload, with the
        // configured reason, or 1 when the length or path is unusable.
        reply["result"] = true;
        reply["params"]["Continue2Upload"] = accepted;
        if (!accepted) {
            reply["params"]["Details"]["Reason"] = uploadRefusal_ != 0 ? uploadRefusal_ : 1;
        }
        return reply;
    }
    if (call == "uploadFile") {
        // A folder without its closing separator holds the file all the same ("/mnt/appdata/radarPicCur"
        // and "radarmap.jpg" are the radar's map file).
        std::string path = params.get("Path", "").asString();
        if (!path.empty() && path.back() != '/') {
            path += '/';
        }
        path += params.get("fileName", "").asString();
        const std::string status = params.get("Status", "").asString();
        const int64_t length = params.get("fileLength", 0).asInt64();
        // Without a status the whole file comes in one request and replaces the stored one at
        // once. Otherwise Begin, Uploading and End gather it in pieces.
        if (status.empty()) {
            if (length != static_cast<int64_t>(attachmentIn.size())) {
                return Error(kRpcBadRequest, "Length differs from the data");
            }
            files_[path] = attachmentIn;
        } else if (status == "Begin") {
            // Creates the buffer or empties one left by an upload that never ended.
            uploads_[path].clear();
        } else if (status == "Uploading") {
            auto upload = uploads_.find(path);
            // fileLength is the length of this piece, not of the whole file.
            if (upload == uploads_.end() || length != static_cast<int64_t>(attachmentIn.size())) {
                return Error(kRpcBadRequest, "No upload begun or length differs from the data");
            }
            upload->second.insert(upload->second.end(), attachmentIn.begin(), attachmentIn.end());
        } else if (status == "End") {
            auto upload = uploads_.find(path);
            if (upload == uploads_.end()) {
                return Error(kRpcBadRequest, "No upload begun");
            }
            // The file appears, or replaces the old one, only at this point; until then downloads
            // still get the earlier contents.
            files_[path] = std::move(upload->second);
            uploads_.erase(upload);
        } else {
            return Error(kRpcBadRequest, "Unknown status");
        }
        reply["result"] = true;
        return reply;
    }
    return Error(kRpcMethodNotFound, "Method not found");
}

namespace {

constexpr double kWideFieldH = 60.0;  // degrees across the picture at zoom 1
constexpr double kWideFieldV = 34.0;
constexpr double kMaxZoom = 32.0;

// fmod keeps the sign of its argument, so negative angles need the extra turn: 370 becomes 10 and
// -10 becomes 350.
double WrapPan(double pan) {
    pan = std::fmod(pan, 360.0);
    return pan < 0 ? pan + 360.0 : pan;
}

Json::Value StatusOf(const PtzState& state) {
    Json::Value status(Json::objectValue);
    // Pan, tilt, zoom: the same order in which setPreset stores a position and gotoPreset reads
    // it.
    status["Position"].append(state.pan);
    status["Position"].append(state.tilt);
    status["Position"].append(state.zoom);
    status["Focus"] = state.focus;
    status["Iris"] = state.iris;
    status["MoveStatus"] = state.moving ? "Moving" : "Idle";
    status["Tour"] = state.tour;
    status["PresetSpeed"] = state.presetSpeed;
    Json::Value& last = status["LastCommand"];
    last["Code"] = state.lastCommand;
    last["Arg1"] = state.lastParams[0];
    last["Arg2"] = state.lastParams[1];
    last["Arg3"] = state.lastParams[2];
    last["Stop"] = state.lastStop;
    return status;
}

}  // namespace

// Applies one control command to a channel's camera state, which is created with defaults on first
// use. The command is recorded before anything else, so getStatus shows stops and unknown commands
// too.
void SimDevice::PtzCommand(int channel, int32_t command, int32_t param1, int32_t param2, int32_t param3,
                           int32_t stop) {
    std::lock_guard<std::mutex> lock(mutex_);
    PtzState& state = ptz_[channel];
    state.lastCommand = command;
    state.lastParams[0] = param1;
    state.lastParams[1] = param2;
    state.lastParams[2] = param3;
    state.lastStop = stop;
    // A stop only ends the movement; the position stays where the start left it, because the whole
    // step was taken then.
    if (stop != 0) {
        state.moving = false;
        return;
    }
    // One step per start: pan by the level speed, tilt by the vertical one.
    int horizontal = 0;
    int vertical = 0;
    // Straight moves take their speed from param2. Diagonal ones use param1 for the vertical and
    // param2 for the horizontal part: command 34 with 3 and 5 lowers tilt by 3 and pan by 5.
    int32_t verticalSpeed = param2;
    switch (command) {
        case 0:
            vertical = 1;
            break;
        case 1:
            vertical = -1;
            break;
        case 2:
            horizontal = -1;
            break;
        case 3:
            horizontal = 1;
            break;
        case 32:
            vertical = 1;
            horizontal = -1;
            verticalSpeed = param1;
            break;
        case 33:
            vertical = 1;
            horizontal = 1;
            verticalSpeed = param1;
            break;
        case 34:
            vertical = -1;
            horizontal = -1;
            verticalSpeed = param1;
            break;
        case 35:
            vertical = -1;
            horizontal = 1;
            verticalSpeed = param1;
            break;
        case 4:
            // Zoom, focus and iris step by param2 within their limits and return at once, so they
            // never mark the camera as moving.
            state.zoom = std::min(kMaxZoom, state.zoom + param2);
            return;
        case 5:
            state.zoom = std::max(1.0, state.zoom - param2);
            return;
        case 6:
            state.focus = std::min(100, state.focus + param2);
            return;
        case 7:
            state.focus = std::max(0, state.focus - param2);
            return;
        case 8:
            state.iris = std::min(100, state.iris + param2);
            return;
        case 9:
            state.iris = std::max(0, state.iris - param2);
            return;
        case 51: {
            // Offsets of 8192 reach the picture's edge; a negative zoom widens by its size.
            state.pan = WrapPan(state.pan + param1 / 8192.0 * kWideFieldH / state.zoom / 2);
            // At zoom 2 a param1 of 8192 pans by 60 / 2 / 2 = 15 degrees. A positive param2 lowers
            // the tilt. Both angles use the zoom from before this command, so the zoom may change
            // only after them.
            state.tilt = std::clamp(state.tilt - param2 / 8192.0 * kWideFieldV / state.zoom / 2, -90.0, 90.0);
            if (param3 > 0) {
                state.zoom = std::min(kMaxZoom, state.zoom * param3);
            } else if (param3 < 0) {
                // Converted to double before negating, since the smallest 32-bit value has no
                // positive counterpart. A param3 of -4 takes zoom 8 to 2, and the result never
                // falls below 1.
                state.zoom = std::max(1.0, state.zoom / -static_cast<double>(param3));
            }
            return;
        }
        default:
            return;
    }
    // Stays set until a stop arrives for this channel.
    state.moving = true;
    state.pan = WrapPan(state.pan + horizontal * param2);
    state.tilt = std::clamp(state.tilt + vertical * verticalSpeed, -90.0, 90.0);
}

// A channel without commands yet reports the default state, and asking does not create an entry.
PtzState SimDevice::PtzOf(int channel) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = ptz_.find(channel);
    return found == ptz_.end() ? PtzState{} : found->second;
}

// Extends the list up to the wanted channel, so presets given for channel 0 alone do not limit the
// others: with one list present, channel 2 adds two empty ones. The reference points into presets_
// and is meant for use under the lock.
Json::Value& SimDevice::PresetsOf(int channel) {
    while (static_cast<int>(presets_.size()) <= channel) {
        presets_.append(Json::Value(Json::arrayValue));
    }
    return presets_[channel];
}

Json::Value SimDevice::Ptz(const std::string& call, const Json::Value& request) {
    auto instance = instances_.find(request.get("object", 0).asInt());
    if (instance == instances_.end() || instance->second.service != "ptz") {
        return Error(kRpcBadObject, "Invalid object");
    }
    // The channel comes from the instance and not from the request; FactoryInstance has already
    // checked its range.
    const int channel = instance->second.channel;
    PtzState& state = ptz_[channel];
    Json::Value& presets = PresetsOf(channel);
    const Json::Value& params = request["params"];
    const int index = params.isObject() ? params.get("index", -1).asInt() : -1;
    // Returns the list's size when no preset has the index, so callers compare the result with
    // presets.size() before using it.
    auto findPreset = [&](int wanted) -> Json::ArrayIndex {
        for (Json::ArrayIndex i = 0; i < presets.size(); ++i) {
            if (presets[i].get("Index", -1).asInt() == wanted) {
                return i;
            }
        }
        return presets.size();
    };
    Json::Value reply;
    if (call == "getPresets") {
        reply["result"] = true;
        reply["params"]["presets"] = presets;
        return reply;
    }
    if (call == "getStatus") {
        reply["result"] = true;
        reply["params"]["status"] = StatusOf(state);
        return reply;
    }
    if (call == "setPreset") {
        // A preset the camera refuses is not stored.
        reply["result"] = index > 0;
        if (index <= 0) {
            return reply;
        }
        Json::Value preset;
        preset["Index"] = index;
        preset["Name"] = params.get("name", "").asString();
        preset["Position"].append(state.pan);
        preset["Position"].append(state.tilt);
        preset["Position"].append(state.zoom);
        const Json::ArrayIndex at = findPreset(index);
        // An existing index is overwritten in place and keeps its position in the list; a new one
        // goes to the end.
        if (at < presets.size()) {
            presets[at] = preset;
        } else {
            presets.append(preset);
        }
        return reply;
    }
    if (call == "removePreset") {
        const Json::ArrayIndex at = findPreset(index);
        Json::Value removed;
        // The size test comes first, so removeIndex runs only for a preset that was found; an
        // unknown index answers false.
        reply["result"] = at < presets.size() && presets.removeIndex(at, &removed);
        return reply;
    }
    if (call == "gotoPreset") {
        const Json::ArrayIndex at = findPreset(index);
        reply["result"] = at < presets.size();
        // Falls back to a null value because indexing a non-const array past its end would add an
        // element.
        const Json::Value& position =
            at < presets.size() ? presets[at]["Position"] : Json::Value::nullSingleton();
        // A preset stored without three numbers, as a configuration may hold, is still reported as
        // found but leaves the camera where it is.
        if (position.isArray() && position.size() == 3) {
            state.pan = position[0].asDouble();
            state.tilt = position[1].asDouble();
            state.zoom = position[2].asDouble();
        }
        const Json::Value& speed = params.isObject() ? params["speed"] : Json::Value::nullSingleton();
        // Only the first number of the speed list is kept; a missing list sets it to 0.
        state.presetSpeed = speed.isArray() && !speed.empty() ? speed[0].asDouble() : 0;
        return reply;
    }
    if (call == "start") {
        const std::string code = params.isObject() ? params.get("code", "").asString() : "";
        const int tour = params.isObject() ? params.get("arg1", 0).asInt() : 0;
        // Tour 0 means none is running. A stop that names a different tour leaves the running one
        // alone, yet is answered with success, as any non-empty code is.
        if (code == "StartTour") {
            state.tour = tour;
        } else if (code == "StopTour" && state.tour == tour) {
            state.tour = 0;
        }
        reply["result"] = !code.empty();
        return reply;
    }
    return Error(kRpcMethodNotFound, "Method not found");
}

}  // namespace Wirelink

namespace Wirelink {

std::shared_ptr<const std::vector<uint8_t>> SimDevice::LiveScene(int channel, int width, int height,
                                                                int quality) const {
    // Locked because requests also go through splice_; the shared pointer lets the caller keep the
    // picture after the lock is released.
    std::lock_guard<std::mutex> lock(mutex_);
    return splice_.LiveScene(channel, width, height, quality);
}

// Returns -1 for a channel without a fisheye lens. The table is filled in Load and only read here,
// so no lock is taken.
int SimDevice::FisheyeInstallKind(int channel) const {
    const auto found = fisheye_.find(channel);
    return found == fisheye_.end() ? -1 : found->second;
}

// Null means the channel has no display, which is also LiveStream's default. Sharing the script
// keeps it alive while a stream still uses it.
std::shared_ptr<const OsdScript> SimDevice::Osd(int channel) const {
    auto found = osd_.find(channel);
    return found == osd_.end() ? nullptr : found->second;
}

std::shared_ptr<const AnalysisScript> SimDevice::Analysis(int channel) const {
    auto found = analysis_.find(channel);
    return found == analysis_.end() ? nullptr : found->second;
}

}  // namespace Wirelink
