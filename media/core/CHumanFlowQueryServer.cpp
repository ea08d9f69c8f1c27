#include "media/core/CHumanFlowQueryServer.h"

#include <cstring>
#include <utility>

#include "framework/CComMethod.h"
#include "framework/ComponentHelpers.h"
#include "framework/JsonText.h"
#include "framework/MethodRegistry.h"
#include "interfaces/DeviceCallLater.h"
#include "interfaces/SetDeviceLine.h"
#include "platform/ComponentThread.h"

namespace Avcore {

namespace {

constexpr const char* kGranularityNames[3] = {"Hour", "Day", "Month"};
constexpr const char* kRuleTypeNames[2] = {"ManNumDetection", "NumberStat"};

// Read with asUInt: a number outside its range (which asUInt refuses by throwing) is none.
bool IsInteger(const Json::Value& value) {
    return value.isUInt();
}

const char* TextOrEmpty(const char* text) {
    return text == nullptr ? "" : text;
}

}  // namespace

CHumanFlowQueryServer::CHumanFlowQueryServer(const ComponentContext* context) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    bindings_.Connect("ImplComLoaded",
                      fastdelegate::FastDelegate0<>(this, &CHumanFlowQueryServer::OnImplComLoaded));
    using C = CHumanFlowQueryServer;
    using Foundation::MakeComMethod;
    // Page method "StartTrafficDataQuery" (deviceID, channel, startTime, endTime, ruleType, granularity, MinStayTime, id): starts a search of the people counts of channel of deviceID from startTime to endTime (granularity 0 "Hour", 1 "Day", 2 "Month"; ruleType 0 "ManNumDetection", 1 "NumberStat"; MinStayTime seconds); answered later, once the device answered: the search token, or 0 (also when the device's login ended meanwhile).
    bindings_.RegisterMethod(
        "StartTrafficDataQuery", Foundation::kIdInParamsLevel,
        MakeComMethod(this, &C::StartTrafficDataQueryLater, "deviceID", "channel", "startTime", "endTime",
                      "ruleType", "granularity", "MinStayTime", "id"));
    // Page method "StartTrafficDataQuery" (deviceID, channel, startTime, endTime, ruleType, granularity, MinStayTime): the same for a caller that waits (the page host, the older interface).
    bindings_.RegisterMethod("StartTrafficDataQuery", 0,
                             MakeComMethod(this, &C::StartTrafficDataQuery, "deviceID", "channel",
                                           "startTime", "endTime", "ruleType", "granularity", "MinStayTime"));
    // Page method "GetTrafficDataTotalCount": how many entries the search token found; -1 for an unknown token.
    bindings_.RegisterMethod("GetTrafficDataTotalCount", 0,
                             MakeComMethod(this, &C::GetTrafficDataTotalCount, "token"));
    // Page method "QueryTrafficData" (token, beginIndex, count, id): count entries from beginIndex of the search token; answered later, once the device answered: the device's JSON text ("" for an unknown token or a login that ended meanwhile).
    bindings_.RegisterMethod(
        "QueryTrafficData", Foundation::kIdInParamsLevel,
        MakeComMethod(this, &C::QueryTrafficDataLater, "token", "beginIndex", "count", "id"));
    // Page method "QueryTrafficData" (token, beginIndex, count): the same for a caller that waits (the page host, the older interface).
    bindings_.RegisterMethod("QueryTrafficData", 0,
                             MakeComMethod(this, &C::QueryTrafficData, "token", "beginIndex", "count"));
    // Page method "StopTrafficDataQuery" (token, id): ends the search token; answered later, once the device was told: true when it existed.
    bindings_.RegisterMethod("StopTrafficDataQuery", Foundation::kIdInParamsLevel,
                             MakeComMethod(this, &C::StopTrafficDataQueryLater, "token", "id"));
    // Page method "StopTrafficDataQuery" (token): the same for a caller that waits (the page host, the older interface).
    bindings_.RegisterMethod("StopTrafficDataQuery", 0,
                             MakeComMethod(this, &C::StopTrafficDataQuery, "token"));
}

CHumanFlowQueryServer::~CHumanFlowQueryServer() {
    alive_->store(false);
}

void CHumanFlowQueryServer::OnImplComLoaded() {
    remoteDevices_ = Foundation::QueryInterfaceSetOf<Partsdeck::IRemoteDeviceMgrSet>(&context_, "");
    if (!preLogoutConnected_) {
        preLogoutConnected_ = bindings_.Connect(
            "RemoteDevicePreLogoutSignal",
            fastdelegate::FastDelegate1<unsigned int>(this, &CHumanFlowQueryServer::OnPreLogout));
    }
}

std::string CHumanFlowQueryServer::Transmit(Partsdeck::IDeviceLine& line, const Json::Value& request) {
    std::vector<char> reply(static_cast<std::size_t>(kReplyBufferSize), 0);
    const std::string text = Foundation::WriteStyledJson(request);
    line.TransmitInfo(text.c_str(), reply.data(), kReplyBufferSize - 1);
    reply.back() = '\0';
    return std::string(reply.data());
}

// The device's service object (made once per device), then the find.
CHumanFlowQueryServer::Started CHumanFlowQueryServer::StartFind(Partsdeck::IDeviceLine& line,
                                                                const StartAsk& ask) {
    Started started;
    started.object = ask.knownObject;
    if (started.object == 0) {
        Json::Value request;
        request["method"] = "videoStatServer.factory.instance";
        request["params"]["channel"] = ask.channel;
        Json::Value reply;
        if (!Foundation::ParseJson(Transmit(line, request), reply) || !reply.isObject() ||
            !IsInteger(reply["result"])) {
            return started;
        }
        started.object = reply["result"].asUInt();
        if (started.object == 0) {
            return started;
        }
    }
    Json::Value request = ask.startFind;
    request["object"] = started.object;
    Json::Value reply;
    if (!Foundation::ParseJson(Transmit(line, request), reply) || !reply.isObject()) {
        return started;
    }
    const Json::Value& result = reply["result"];
    const Json::Value& params = reply["params"];
    if (!result.isBool() || !result.asBool() || !params.isObject() || !IsInteger(params["token"])) {
        return started;
    }
    started.token = params["token"].asUInt();
    const Json::Value& total = params["totalCount"];
    if (total.isInt()) {
        started.totalCount = total.asInt();
    } else if (IsInteger(total)) {
        started.totalCount = static_cast<int>(total.asUInt());
    }
    return started;
}

bool CHumanFlowQueryServer::AskOfStart(unsigned int deviceID, int channel, const char* startTime,
                                       const char* endTime, int ruleType, int granularity, int MinStayTime,
                                       StartAsk& ask) const {
    if (static_cast<unsigned int>(granularity) > 2 || static_cast<unsigned int>(ruleType) > 1) {
        return false;
    }
    ask.channel = channel;
    auto known = statObjects_.find(static_cast<int>(deviceID));
    ask.knownObject = known == statObjects_.end() ? 0 : known->second;
    Json::Value& request = ask.startFind;
    request["method"] = "videoStatServer.startFind";
    Json::Value& condition = request["params"]["condition"];
    condition["StartTime"] = TextOrEmpty(startTime);
    condition["EndTime"] = TextOrEmpty(endTime);
    condition["Granularity"] = kGranularityNames[granularity];
    condition["RuleType"] = kRuleTypeNames[ruleType];
    condition["MinStayTime"] = MinStayTime;
    return true;
}

unsigned int CHumanFlowQueryServer::KeepStarted(int deviceID, const Started& started) {
    if (started.object != 0) {
        statObjects_[deviceID] = started.object;
    }
    if (started.token == 0) {
        return 0;
    }
    findTable_.insert_or_assign(started.token, Find{deviceID, started.object, started.totalCount});
    return started.token;
}

unsigned int CHumanFlowQueryServer::StartTrafficDataQuery(unsigned int deviceID, int channel,
                                                          const char* startTime, const char* endTime,
                                                          int ruleType, int granularity, int MinStayTime) {
    StartAsk ask;
    if (!AskOfStart(deviceID, channel, startTime, endTime, ruleType, granularity, MinStayTime, ask)) {
        return 0;
    }
    const int device = static_cast<int>(deviceID);
    Partsdeck::SetDeviceLine line(remoteDevices_.get(), device);
    return KeepStarted(device, StartFind(line, ask));
}

void CHumanFlowQueryServer::StartTrafficDataQueryLater(unsigned int deviceID, int channel,
                                                       const char* startTime, const char* endTime,
                                                       int ruleType, int granularity, int MinStayTime,
                                                       int id) {
    StartAsk ask;
    if (!AskOfStart(deviceID, channel, startTime, endTime, ruleType, granularity, MinStayTime, ask)) {
        Foundation::SendLaterAnswer(&context_, id, 0);
        return;
    }
    const int device = static_cast<int>(deviceID);
    const std::uint64_t generation = loginGeneration_[device];
    auto run = [ask](Partsdeck::IDeviceLine& line) { return StartFind(line, ask); };
    auto done = [this, device, generation, id](const Started& started, bool loginHeld) {
        // A find of a login that ended went with it: nothing is kept, the page hears 0.
        const bool held = loginHeld && generation == loginGeneration_[device];
        Foundation::SendLaterAnswer(&context_, id, static_cast<int>(held ? KeepStarted(device, started) : 0));
    };
    if (!Partsdeck::PostDeviceCall(remoteDevices_, device, alive_, std::move(run), std::move(done))) {
        Foundation::SendLaterAnswer(&context_, id, 0);
    }
}

int CHumanFlowQueryServer::GetTrafficDataTotalCount(unsigned int token) {
    auto found = findTable_.find(token);
    return found == findTable_.end() ? -1 : found->second.totalCount;
}

Json::Value CHumanFlowQueryServer::DoFindRequest(const Find& find, unsigned int token, int beginIndex,
                                                 int count) {
    Json::Value request;
    request["method"] = "videoStatServer.doFind";
    request["params"]["token"] = token;
    request["params"]["beginNumber"] = beginIndex;
    request["params"]["count"] = count;
    request["object"] = find.serviceObject;
    return request;
}

Json::Value CHumanFlowQueryServer::StopFindRequest(const Find& find, unsigned int token) {
    Json::Value request;
    request["method"] = "videoStatServer.stopFind";
    request["params"]["token"] = token;
    request["object"] = find.serviceObject;
    return request;
}

const char* CHumanFlowQueryServer::QueryTrafficData(unsigned int token, int beginIndex, int count) {
    auto found = findTable_.find(token);
    if (found == findTable_.end()) {
        return "";
    }
    Partsdeck::SetDeviceLine line(remoteDevices_.get(), found->second.deviceID);
    reply_ = Transmit(line, DoFindRequest(found->second, token, beginIndex, count));
    return reply_.c_str();
}

void CHumanFlowQueryServer::QueryTrafficDataLater(unsigned int token, int beginIndex, int count, int id) {
    auto found = findTable_.find(token);
    if (found == findTable_.end()) {
        Foundation::SendLaterAnswer(&context_, id, std::string());
        return;
    }
    auto run = [request = DoFindRequest(found->second, token, beginIndex, count)](
                   Partsdeck::IDeviceLine& line) { return Transmit(line, request); };
    auto done = [this, id](const std::string& reply, bool loginHeld) {
        Foundation::SendLaterAnswer(&context_, id, loginHeld ? reply : std::string());
    };
    if (!Partsdeck::PostDeviceCall(remoteDevices_, found->second.deviceID, alive_, std::move(run),
                                   std::move(done))) {
        Foundation::SendLaterAnswer(&context_, id, std::string());
    }
}

bool CHumanFlowQueryServer::StopTrafficDataQuery(unsigned int token) {
    auto found = findTable_.find(token);
    if (found == findTable_.end()) {
        return false;
    }
    Partsdeck::SetDeviceLine line(remoteDevices_.get(), found->second.deviceID);
    Transmit(line, StopFindRequest(found->second, token));
    findTable_.erase(found);
    return true;
}

// The token ends at once (a query sent after the stop finds none); the answer follows the device's.
void CHumanFlowQueryServer::StopTrafficDataQueryLater(unsigned int token, int id) {
    auto found = findTable_.find(token);
    if (found == findTable_.end()) {
        Foundation::SendLaterAnswer(&context_, id, false);
        return;
    }
    const Find find = found->second;
    findTable_.erase(found);
    auto run = [request = StopFindRequest(find, token)](Partsdeck::IDeviceLine& line) {
        Transmit(line, request);
    };
    auto done = [this, id] { Foundation::SendLaterAnswer(&context_, id, true); };
    if (!Partsdeck::PostDeviceCall(remoteDevices_, find.deviceID, alive_, std::move(run), std::move(done))) {
        Foundation::SendLaterAnswer(&context_, id, true);
    }
}

std::vector<unsigned int> CHumanFlowQueryServer::ObjectsToDestroy() const {
    std::vector<unsigned int> objects;
    for (const auto& [device, object] : statObjects_) {
        objects.push_back(object);
    }
    return objects;
}

void CHumanFlowQueryServer::DestroyObjects(Partsdeck::IDeviceLine& line,
                                           const std::vector<unsigned int>& objects) {
    for (unsigned int object : objects) {
        Json::Value request;
        request["method"] = "videoStatServer.destroy";
        request["object"] = object;
        Transmit(line, request);
    }
}

// The service objects go before the logout: a logout made where the caller waits by design has them
// destroyed first, in the same way; one on the device's worker finds the destroys queued before it.
// A start still waiting lets go of what it finds, and the login's searches end.
void CHumanFlowQueryServer::OnPreLogout(unsigned int deviceID) {
    const int device = static_cast<int>(deviceID);
    ++loginGeneration_[device];
    const std::vector<unsigned int> objects = ObjectsToDestroy();
    // What the login's device held ends with it: a new login makes its own.
    statObjects_.erase(device);
    std::erase_if(findTable_, [device](const auto& entry) { return entry.second.deviceID == device; });
    if (objects.empty()) {
        return;
    }
    if (platform::ComponentThreadWaitAllowed::Current() != nullptr) {
        Partsdeck::SetDeviceLine line(remoteDevices_.get(), device);
        DestroyObjects(line, objects);
        return;
    }
    // A login that ended already took the objects with it, and its handle answers nothing any more.
    auto run = [objects](Partsdeck::IDeviceLine& line) {
        if (line.LoginHandle() != 0) {
            DestroyObjects(line, objects);
        }
    };
    Partsdeck::PostDeviceCall(remoteDevices_, device, alive_, std::move(run), [] {});
}

}  // namespace Avcore
