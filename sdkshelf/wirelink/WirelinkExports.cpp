// The exported SDK functions: each records its call, takes an injected fault if one is queued, and
// forwards to the simulator. Nothing thrown inside reaches the caller.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>

#include <json/json.h>

#include "platform/ComponentThread.h"
#include "sdkshelf/wirelink/RecordClock.h"
#include "sdkshelf/wirelink/Simulator.h"
#include "sdkshelf/wirelink/WirelinkApi.h"

namespace {

using Wirelink::Simulator;

// Shorthand for the process-wide simulator. The exports keep no state of their own: handles,
// faults and the call log are reached through this instance, so calls made from different places
// act on the same devices.
Simulator& Sim() {
    return Simulator::Instance();
}

// Streaming a null char pointer is undefined behaviour, so null is spelled out. String literals
// also land here: the template below matches them equally well, and a non-template wins a tie.
void AppendValue(std::ostringstream& line, const char* value) {
    line << (value == nullptr ? "(null)" : value);
}
// Writes whether a pointer was set, not its address, which would differ from run to run and make
// log lines impossible to compare. Callers must cast to const void* first: a plain void* matches
// the template below better and would print the address, and a function pointer would print as a
// bool.
void AppendValue(std::ostringstream& line, const void* value) {
    line << (value == nullptr ? "0" : "ptr");
}
// Takes what the two overloads above don't, chiefly integers and std::string, and relies on the
// type's own stream operator.
template <class T>
void AppendValue(std::ostringstream& line, const T& value) {
    line << value;
}

// Ends the recursion below once the pairs are used up. It also serves calls logged with no
// arguments, whose line is then just the function name.
void AppendPairs(std::ostringstream&) {}
// Peels off one name and value, writes them as " name=value" and recurses on the rest. With
// "login", 7, "wait", 500 the line gains " login=7 wait=500". Names and values must come in pairs:
// a name left without a value matches neither overload and doesn't compile.
template <class V, class... Rest>
void AppendPairs(std::ostringstream& line, const char* name, const V& value, const Rest&... rest) {
    line << ' ' << name << '=';
    AppendValue(line, value);
    AppendPairs(line, rest...);
}

// Logs the attempt, not the outcome: nearly all exports call this before they look for a fault or
// enter the simulator, so a call that then fails still has its line. The function name is passed
// in because __func__ here would name this helper.
template <class... Pairs>
void Record(const char* function, const Pairs&... pairs) {
    // Set before the line is built and, in the usual order, before the simulator is entered, so
    // that work done there falls under this export's name.
    Simulator::SetCurrentCall(function);
    std::ostringstream line;
    line << function;
    AppendPairs(line, pairs...);
    // The line is put together locally and handed over in one piece, so the log receives a whole
    // call at a time rather than separate fields.
    Sim().Log().Add(line.str());
}

// A call that goes over the network, which may wait as long as its device: one made on the thread
// every page shares (outside a road allowed to wait there) is told on standard error, for a test's
// harness to find.
void TellIfOnComponentThread(const char* function) {
    if (platform::OnComponentThreadUnallowed()) {
        // This is a report and nothing more: the call still goes ahead, and its result and log
        // line are the same as on another thread.
        std::fprintf(stderr, "Wirelink: %s was made on the component thread\n", function);
    }
}

// For exports that stand for a round trip to a device. Those that call Record directly skip the
// thread check, so choosing between the two decides whether a call on the shared thread is
// reported.
template <class... Pairs>
void RecordNetworkCall(const char* function, const Pairs&... pairs) {
    TellIfOnComponentThread(function);
    Record(function, pairs...);
}

// True when a fault was queued for the function; the last error then holds its code.
bool Faulted(const char* function) {
    int code = 0;
    // When nothing is queued the last error is left as it was, so checking for a fault doesn't
    // disturb what an earlier call reported.
    if (!Sim().Faults().Take(function, code)) {
        return false;
    }
    // The cast keeps the bits, and WIRELINK_GetLastError casts back, so a negative code survives
    // the trip: -1 is stored as 0xFFFFFFFF and is read as -1 again.
    Simulator::SetLastError(static_cast<uint32_t>(code));
    return true;
}

// Runs the body and turns an exception into the given failure value, since one must not unwind
// into a caller across the C interface. The result type R comes from the failure argument, not
// from the body, and the body's result is converted to it. The body must return something, which
// is why exports returning void end their lambdas with a dummy 0.
template <class F, class R>
R Guarded(R failure, F&& body) {
    try {
        return body();
    } catch (...) {
        // Replaces whatever error was set before the throw, so the caller sees this general code
        // and not a stale one.
        Simulator::SetLastError(WirelinkApi::kErrorBase | 0xFFF);
        return failure;
    }
}

// The method of a JSON-RPC request and its numeric parameters ("offset=0 needLength=1", an array of
// integers as "coordinate=4095,4095"); texts are left out, so nothing secret reaches the log.
bool IsIntegerArray(const Json::Value& value) {
    // An empty array is refused, as it would otherwise be logged as a name with nothing after the
    // equals sign.
    if (!value.isArray() || value.empty()) {
        return false;
    }
    for (const Json::Value& item : value) {
        // One unsuitable item rejects the whole array, so [1,"a"] is left out entirely rather than
        // logged in part. A real with a whole value, such as 4095.0, counts as integral in
        // jsoncpp; the bool test keeps true and false out.
        if (!item.isIntegral() || item.isBool()) {
            return false;
        }
    }
    return true;
}

// Expects an array that IsIntegerArray accepted. A value too large for a signed 64-bit integer
// still passes that test, but asInt64 then throws; RequestSummary catches it and gives up on the
// summary.
std::string JoinIntegers(const Json::Value& values) {
    std::string joined;
    for (const Json::Value& item : values) {
        // The text so far is empty just for the first item, since a converted number has at least
        // one character. So [4095,4095] becomes "4095,4095" with no leading comma.
        joined += (joined.empty() ? "" : ",") + std::to_string(item.asInt64());
    }
    return joined;
}

// Gives "(none)" when there is no text, "(unparsed)" when it isn't a usable JSON object, and
// otherwise the method followed by its numeric parameters. A request for "find" with offset 0,
// needLength 1 and a text parameter yields "find needLength=1 offset=0": jsoncpp keeps members
// sorted by name, so the order in the request is lost.
std::string RequestSummary(const char* text, int32_t length) {
    if (text == nullptr || length <= 0) {
        return "(none)";
    }
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value request;
    std::string errors;
    // The length is the caller's claim and may count a terminator, which the parser shouldn't be
    // given. For "{}" passed with length 3 the size is 2. Text without a terminator is read no
    // further than the stated length.
    const size_t size = strnlen(text, static_cast<size_t>(length));
    // jsoncpp throws on input nested too deeply and when a value can't be converted, for example
    // when "method" is itself an object. A summary made for the log must not make the call fail,
    // so these are caught here and not left to the caller.
    try {
        // Valid JSON that isn't an object, such as an array, is turned away too, because the
        // member lookups below need an object.
        if (!reader->parse(text, text + size, &request, &errors) || !request.isObject()) {
            return "(unparsed)";
        }
        // A request without a method gives an empty string here, and the log then shows nothing
        // between the equals sign and the parameters.
        std::string summary = request.get("method", "").asString();
        // On a non-const object this lookup adds a null member when "params" is missing. That is
        // harmless, as the parsed request is local, and the isObject test then skips the loop.
        const Json::Value& params = request["params"];
        if (params.isObject()) {
            for (const std::string& name : params.getMemberNames()) {
                // Strings, booleans, fractions, nulls and nested objects match neither branch and
                // are dropped without a trace in the summary.
                if (params[name].isIntegral() && !params[name].isBool()) {
                    summary += " " + name + "=" + std::to_string(params[name].asInt64());
                } else if (IsIntegerArray(params[name])) {
                    summary += " " + name + "=" + JoinIntegers(params[name]);
                }
            }
        }
        return summary;
    } catch (const Json::Exception&) {
        return "(unparsed)";
    }
}

// Building a std::string from a null pointer is undefined, so a null argument counts as an empty
// one. The log still tells them apart, since it is given the raw pointer.
std::string Text(const char* text) {
    return text == nullptr ? std::string() : std::string(text);
}

}  // namespace

extern "C" {

int32_t WIRELINK_InitEx(WirelinkApi::ConnectionCallback onConnection, void* user,
                        const WirelinkApi::InitParam* param) {
    // Inside a lambda __func__ names the lambda's own call operator, so the export's name is kept
    // here for use within the body. Passing __func__ to Faulted there would look for a fault under
    // the wrong name. The other exports with a local fn do it for the same reason.
    const char* const fn = __func__;
    Record(__func__, "version", param == nullptr ? 0 : param->version);
    // The usual shape of an export: the fault is taken first, and if there was one the simulator
    // isn't entered, so a faulted call changes nothing there but the last error.
    return Guarded(0, [&] { return Faulted(fn) ? 0 : Sim().Init(onConnection, user, param); });
}

void WIRELINK_SetNetworkParam(const WirelinkApi::NetworkParam* param) {
    // The loop below reads through the pointer, so null is logged and the call ends without
    // reaching the simulator.
    if (param == nullptr) {
        Record(__func__, "param", "(null)");
        return;
    }
    // The values are joined with commas into one field, so that they appear in the log as a single
    // name=value pair like other arguments.
    std::ostringstream values;
    for (int i = 0; i < 12; ++i) {
        values << (i == 0 ? "" : ",") << param->values[i];
    }
    Record(__func__, "values", values.str());
    Guarded(0, [&] {
        Sim().SetNetworkParam(param);
        return 0;
    });
}

void WIRELINK_SetAutoReconnect(WirelinkApi::ConnectionCallback onReconnect, void* user) {
    // Both casts matter: they pick the overload that writes "ptr" or "0". The log thus shows
    // whether a callback was set or cleared.
    Record(__func__, "callback", reinterpret_cast<const void*>(onReconnect), "user",
           static_cast<const void*>(user));
    Guarded(0, [&] {
        Sim().SetReconnectCallback(onReconnect, user);
        return 0;
    });
}

// Logs whether the two pointers were set. They aren't passed on to the simulator.
void WIRELINK_SetDVRMessCallBack(void* callback, void* user) {
    Record(__func__, "callback", static_cast<const void*>(callback), "user", static_cast<const void*>(user));
}

// Takes no fault, like most exports here that stop or close something, so a test's own tidying up
// goes through to the simulator. WIRELINK_Logout and WIRELINK_DetachTransmitInfo are exceptions
// and can be made to fail.
void WIRELINK_Cleanup() {
    Record(__func__);
    Guarded(0, [&] {
        Sim().Cleanup();
        return 0;
    });
}

// Writes no log line and doesn't change the current call, so asking for the error after a failure
// leaves the record of that failure as it was.
int32_t WIRELINK_GetLastError() {
    return static_cast<int32_t>(Simulator::LastError());
}

// The password is replaced by a fixed "***" in the log, which gives away neither its length nor
// whether it was null. No fault is taken here; Login receives the export's name instead. The
// unnamed pointer is ignored.
int32_t WIRELINK_LoginEx(const char* ip, int32_t port, const char* user, const char* password,
                         int32_t loginType, void*, WirelinkApi::DeviceInfo* info, int32_t* error) {
    const char* const fn = __func__;
    RecordNetworkCall(__func__, "ip", ip, "port", port, "user", user, "password", "***", "type", loginType);
    return Guarded(0, [&] { return Sim().Login(fn, ip, port, user, password, loginType, "", info, error); });
}

// As WIRELINK_LoginEx, with a registration text added. Null is logged as "(null)" but reaches
// Login as an empty string, which is what WIRELINK_LoginEx passes.
int32_t WIRELINK_LoginEx2(const char* ip, int32_t port, const char* user, const char* password,
                          int32_t loginType, const char* registration, WirelinkApi::DeviceInfo* info,
                          int32_t* error) {
    const char* const fn = __func__;
    RecordNetworkCall(__func__, "ip", ip, "port", port, "user", user, "password", "***", "type", loginType,
                      "registration", registration);
    return Guarded(0, [&] {
        return Sim().Login(fn, ip, port, user, password, loginType, Text(registration), info, error);
    });
}

int32_t WIRELINK_LoginWithHighLevelSecurity(const WirelinkApi::LoginSecurityIn* in,
                                            WirelinkApi::LoginSecurityOut* out) {
    const char* const fn = __func__;
    // The null tests must come first, as the sizes are read through the pointers. Each size must
    // match exactly: a record of another size may be laid out differently, so its other fields are
    // neither read nor logged.
    if (in == nullptr || out == nullptr || in->size != static_cast<int32_t>(sizeof(*in)) ||
        out->size != static_cast<int32_t>(sizeof(*out))) {
        RecordNetworkCall(__func__, "records", "invalid");
        Simulator::SetLastError(WirelinkApi::kErrorBadArgument);
        return 0;
    }
    // The fields are fixed-size: read them only up to their ends.
    const std::string ip(in->ip, strnlen(in->ip, sizeof(in->ip)));
    const std::string user(in->user, strnlen(in->user, sizeof(in->user)));
    const std::string password(in->password, strnlen(in->password, sizeof(in->password)));
    // A missing capability is logged as -1. The specCap, capability and tls values go to the log
    // alone; Login isn't given them and gets login type 0.
    RecordNetworkCall(__func__, "ip", ip, "port", in->port, "user", user, "password", "***", "specCap",
                      in->specCap, "capability", in->capability == nullptr ? -1 : *in->capability, "tls",
                      in->tlsType);
    return Guarded(0, [&] {
        // Login writes to a local, and the output record receives the code once it returns,
        // whether or not it succeeded. If it throws, the record's error field keeps what the
        // caller had there.
        int32_t error = 0;
        const int32_t handle = Sim().Login(fn, ip.c_str(), in->port, user.c_str(), password.c_str(), 0, "",
                                           &out->deviceInfo, &error);
        out->error = error;
        return handle;
    });
}

int32_t WIRELINK_Logout(int32_t loginHandle) {
    const char* const fn = __func__;
    RecordNetworkCall(__func__, "login", loginHandle);
    return Guarded(0, [&] { return Faulted(fn) ? 0 : Sim().Logout(loginHandle); });
}

// The wait time is logged but not forwarded. The same holds for the other exports here that take
// one, so a test can check what was asked for without it altering how the simulator behaves.
int32_t WIRELINK_QueryUserInfoNew(int32_t loginHandle, WirelinkApi::UserRightsBlock* block, void*,
                                  int32_t waitTime) {
    const char* const fn = __func__;
    RecordNetworkCall(__func__, "login", loginHandle, "wait", waitTime);
    return Guarded(0, [&] { return Faulted(fn) ? 0 : Sim().QueryUserInfo(loginHandle, block); });
}

// The channel is logged but not passed on, so the simulator's answer can't depend on it.
int32_t WIRELINK_GetDevConfig(int32_t loginHandle, int32_t command, int32_t channel, void* buffer,
                              int32_t size, int32_t* returned, int32_t waitTime) {
    const char* const fn = __func__;
    RecordNetworkCall(__func__, "login", loginHandle, "command", command, "channel", channel, "size", size,
                      "wait", waitTime);
    return Guarded(0, [&] {
        return Faulted(fn) ? 0 : Sim().GetDevConfig(loginHandle, command, buffer, size, returned);
    });
}

int32_t WIRELINK_SetDeviceMode(int32_t loginHandle, int32_t mode, const void* value) {
    const char* const fn = __func__;
    int32_t first = 0;
    if (value != nullptr) {
        // Copies the leading four bytes for the log, with no demand on the pointer's alignment. A
        // non-null value must therefore point to at least four readable bytes, whatever the mode.
        // Null is logged as 0 and can't be told from a real zero there, but the simulator gets the
        // pointer itself.
        std::memcpy(&first, value, sizeof(first));
    }
    Record(__func__, "login", loginHandle, "mode", mode, "value", first);
    return Guarded(0, [&] { return Faulted(fn) ? 0 : Sim().SetDeviceMode(loginHandle, mode, value); });
}

int32_t WIRELINK_TransmitInfoForWeb(int32_t loginHandle, const char* request, int32_t requestLength,
                                    char* reply, int32_t replySize, int32_t reserved, int32_t waitTime) {
    const char* const fn = __func__;
    // The request body is not logged, just its summary, which follows "method=". Its numeric
    // parameters thus look like further fields of the line.
    RecordNetworkCall(__func__, "login", loginHandle, "length", requestLength, "replySize", replySize,
                      "reserved", reserved, "wait", waitTime, "method",
                      RequestSummary(request, requestLength));
    return Guarded(0, [&] {
        return Faulted(fn) ? 0 : Sim().Transmit(loginHandle, request, requestLength, reply, replySize);
    });
}

int32_t WIRELINK_TransmitInfoForWebEx(int32_t loginHandle, const WirelinkApi::TransmitExIn* in,
                                      WirelinkApi::TransmitExOut* out, int32_t waitTime) {
    const char* const fn = __func__;
    RecordNetworkCall(__func__, "login", loginHandle, "wait", waitTime, "method",
                      in == nullptr ? std::string("(none)") : RequestSummary(in->request, in->requestLength),
                      "attachment", in == nullptr ? 0 : in->attachmentLength, "replySize",
                      out == nullptr ? 0 : out->bufferSize);
    return Guarded(0, [&] { return Faulted(fn) ? 0 : Sim().TransmitEx(loginHandle, in, out); });
}

int32_t WIRELINK_AttachTransmitInfo(int32_t loginHandle, const WirelinkApi::AttachIn* in,
                                    WirelinkApi::AttachOut* out, int32_t waitTime) {
    const char* const fn = __func__;
    // The size is checked before the request is touched: a record shorter than this layout may end
    // before that field. A larger one is accepted. The check affects the log alone, as the record
    // is forwarded either way.
    RecordNetworkCall(__func__, "login", loginHandle, "wait", waitTime, "method",
                      in == nullptr || in->size < static_cast<int32_t>(sizeof(*in))
                          ? std::string("(none)")
                          : RequestSummary(in->request, in->requestLength));
    return Guarded(0, [&] { return Faulted(fn) ? 0 : Sim().Attach(loginHandle, in, out); });
}

int32_t WIRELINK_DetachTransmitInfo(int32_t loginHandle, const WirelinkApi::DetachIn* in,
                                    WirelinkApi::DetachOut* out, int32_t waitTime) {
    const char* const fn = __func__;
    // Guards the record as WIRELINK_AttachTransmitInfo does, so an undersized one is logged as
    // "(none)" and not read past its end.
    RecordNetworkCall(__func__, "login", loginHandle, "wait", waitTime, "method",
                      in == nullptr || in->size < static_cast<int32_t>(sizeof(*in))
                          ? std::string("(none)")
                          : RequestSummary(in->request, in->requestLength));
    return Guarded(0, [&] { return Faulted(fn) ? 0 : Sim().Detach(loginHandle, in, out); });
}

// The window is logged but not passed on; the simulator gets the channel and stream type.
int32_t WIRELINK_RealPlayEx(int32_t loginHandle, int32_t channel, intptr_t window, int32_t streamType) {
    const char* const fn = __func__;
    RecordNetworkCall(__func__, "login", loginHandle, "channel", channel, "window", window, "type",
                      streamType);
    return Guarded(0, [&] { return Faulted(fn) ? 0 : Sim().RealPlay(loginHandle, channel, streamType); });
}

int32_t WIRELINK_SetRealDataCallBack(int32_t playHandle, WirelinkApi::RealDataCallback callback, void* user) {
    const char* const fn = __func__;
    Record(__func__, "play", playHandle, "callback", reinterpret_cast<const void*>(callback));
    return Guarded(0,
                   [&] { return Faulted(fn) ? 0 : Sim().SetRealDataCallback(playHandle, callback, user); });
}

int32_t WIRELINK_StopRealPlay(int32_t playHandle) {
    Record(__func__, "play", playHandle);
    return Guarded(0, [&] { return Sim().StopRealPlay(playHandle); });
}

// The failure value is a 64-bit zero because Guarded takes its result type from it. A plain 0
// would make that type int and cut off a count of 2^31 or more. The call isn't logged, so polling
// it adds no lines.
int64_t WIRELINK_GetStatiscFlux(int32_t loginHandle, int32_t playHandle) {
    return Guarded(int64_t{0}, [&] { return Sim().Flux(loginHandle, playHandle); });
}

int32_t WIRELINK_ListenServer(const char* ip, int32_t port, int32_t timeout,
                              WirelinkApi::ListenCallback callback, void* user) {
    const char* const fn = __func__;
    // The timeout goes no further than the log; Listen isn't given it.
    RecordNetworkCall(__func__, "ip", ip, "port", port, "timeout", timeout);
    return Guarded(0, [&] { return Faulted(fn) ? 0 : Sim().Listen(ip, port, callback, user); });
}

int32_t WIRELINK_StopListen(int32_t listenHandle) {
    Record(__func__, "listen", listenHandle);
    return Guarded(0, [&] { return Sim().StopListen(listenHandle); });
}

int32_t WIRELINK_QueryRecordStatus(int32_t loginHandle, int32_t channel, int32_t recordType,
                                   const WirelinkApi::RecordTime* month, const char* card, uint8_t* status,
                                   int32_t waitTime) {
    const char* const fn = __func__;
    // A null month is logged as year 0, month 0, and still goes to the simulator as null. The card
    // is logged but not forwarded.
    RecordNetworkCall(fn, "login", loginHandle, "channel", channel, "type", recordType, "year",
                      month ? month->year : 0, "month", month ? month->month : 0, "card", card, "wait",
                      waitTime);
    return Guarded(0, [&] {
        return Faulted(fn) ? 0 : Sim().QueryRecordStatus(loginHandle, channel, recordType, month, status);
    });
}

// Neither the card nor the unnamed last argument reaches the simulator. The time range does, but
// it is left out of the log.
int32_t WIRELINK_QuickQueryRecordFile(int32_t loginHandle, int32_t channel, int32_t recordType,
                                      const WirelinkApi::RecordTime* start,
                                      const WirelinkApi::RecordTime* end, const char* card,
                                      WirelinkApi::RecordFileInfo* buffer, int32_t bufferSize, int32_t* count,
                                      int32_t waitTime, int32_t) {
    const char* const fn = __func__;
    RecordNetworkCall(fn, "login", loginHandle, "channel", channel, "type", recordType, "size", bufferSize,
                      "card", card, "wait", waitTime);
    return Guarded(0, [&] {
        return Faulted(fn) ? 0
                           : Sim().QuickQuery(loginHandle, channel, recordType, start, end, buffer,
                                              bufferSize, count);
    });
}

int32_t WIRELINK_FindFileEx(int32_t loginHandle, int32_t kind, const void* condition, void*,
                            int32_t waitTime) {
    const char* const fn = __func__;
    RecordNetworkCall(fn, "login", loginHandle, "kind", kind, "wait", waitTime);
    return Guarded(0, [&] { return Faulted(fn) ? 0 : Sim().FindFile(loginHandle, kind, condition); });
}

int32_t WIRELINK_FindNextFileEx(int32_t findHandle, int32_t count, void* buffer, int32_t bufferSize, void*,
                                int32_t waitTime) {
    const char* const fn = __func__;
    RecordNetworkCall(fn, "find", findHandle, "count", count, "size", bufferSize, "wait", waitTime);
    // Failure is -1 here, for a fault and for an exception alike, so that 0 isn't reported as an
    // error. Both places must keep the same value.
    return Guarded(-1,
                   [&] { return Faulted(fn) ? -1 : Sim().FindNext(findHandle, count, buffer, bufferSize); });
}

int32_t WIRELINK_FindCloseEx(int32_t findHandle) {
    Record(__func__, "find", findHandle);
    return Guarded(0, [&] { return Sim().FindClose(findHandle); });
}

int32_t WIRELINK_GetTotalFileCount(int32_t findHandle, int32_t* total, void*, int32_t waitTime) {
    const char* const fn = __func__;
    RecordNetworkCall(fn, "find", findHandle, "wait", waitTime);
    return Guarded(0, [&] { return Faulted(fn) ? 0 : Sim().FindTotal(findHandle, total); });
}

int32_t WIRELINK_SetFindingJumpOption(int32_t findHandle, const void* option, void*, int32_t waitTime) {
    const char* const fn = __func__;
    RecordNetworkCall(fn, "find", findHandle, "wait", waitTime);
    return Guarded(0, [&] { return Faulted(fn) ? 0 : Sim().FindJump(findHandle, option); });
}

int32_t WIRELINK_PlayBackByTimeEx(int32_t loginHandle, int32_t channel, const WirelinkApi::RecordTime* start,
                                  const WirelinkApi::RecordTime* end, intptr_t window,
                                  WirelinkApi::PlaybackPosCallback posCallback, void* posUser,
                                  WirelinkApi::PlaybackDataCallback dataCallback, void* dataUser) {
    const char* const fn = __func__;
    RecordNetworkCall(fn, "login", loginHandle, "channel", channel, "window", window);
    return Guarded(0, [&] {
        // The fault is taken before the arguments are checked, so an injected code wins over the
        // bad-argument error when both apply.
        if (Faulted(fn)) {
            return 0;
        }
        // The times are dereferenced below to turn them into seconds, so null has to be refused
        // here.
        if (start == nullptr || end == nullptr) {
            Simulator::SetLastError(WirelinkApi::kErrorBadArgument);
            return 0;
        }
        // The braces fill a record by position: position callback and its user, data callback and
        // its user, then the window. The two user pointers have the same type, so swapping them
        // would compile and hand each callback the other's context.
        return Sim().PlayBack(loginHandle, channel, Wirelink::ToSeconds(*start), Wirelink::ToSeconds(*end),
                              {posCallback, posUser, dataCallback, dataUser, window});
    });
}

// The same playback as WIRELINK_PlayBackByTimeEx, with the arguments packed in a record. A null
// record is logged as wait=0 and then refused with the bad-argument error. The output record is
// not written.
int32_t WIRELINK_PlayBackByTimeEx2(int32_t loginHandle, int32_t channel,
                                   const WirelinkApi::PlayBackByTimeIn* in, WirelinkApi::PlayBackByTimeOut*) {
    const char* const fn = __func__;
    RecordNetworkCall(fn, "login", loginHandle, "channel", channel, "wait", in == nullptr ? 0 : in->waitTime);
    return Guarded(0, [&] {
        if (Faulted(fn)) {
            return 0;
        }
        if (in == nullptr) {
            Simulator::SetLastError(WirelinkApi::kErrorBadArgument);
            return 0;
        }
        return Sim().PlayBack(loginHandle, channel, Wirelink::ToSeconds(in->startTime),
                              Wirelink::ToSeconds(in->endTime),
                              {in->posCallback, in->posUser, in->dataCallback, in->dataUser, in->window});
    });
}

int32_t WIRELINK_PlayBackByRecordFileEx(int32_t loginHandle, const WirelinkApi::RecordFileInfo* record,
                                        intptr_t window, WirelinkApi::PlaybackPosCallback posCallback,
                                        void* posUser, WirelinkApi::PlaybackDataCallback dataCallback,
                                        void* dataUser) {
    const char* const fn = __func__;
    // A null record is logged with length 0 and forwarded as it is, unlike the by-time exports,
    // which must read their times here.
    RecordNetworkCall(fn, "login", loginHandle, "window", window, "length",
                      record == nullptr ? 0 : record->length);
    return Guarded(0, [&] {
        return Faulted(fn) ? 0
                           : Sim().PlayBackRecord(loginHandle, record,
                                                  {posCallback, posUser, dataCallback, dataUser, window});
    });
}

// Both offsets are logged, but the simulator seeks by offsetKiB alone; offsetTime has no effect on
// it.
int32_t WIRELINK_SeekPlayBack(int32_t playHandle, uint32_t offsetTime, uint32_t offsetKiB) {
    const char* const fn = __func__;
    Record(fn, "play", playHandle, "time", offsetTime, "offset", offsetKiB);
    return Guarded(0, [&] { return Faulted(fn) ? 0 : Sim().Seek(playHandle, offsetKiB); });
}

// Shares ChangeSpeed with WIRELINK_SlowPlayBack: the flag is true here and false there, and no
// speed value is passed at this level.
int32_t WIRELINK_FastPlayBack(int32_t playHandle) {
    const char* const fn = __func__;
    Record(fn, "play", playHandle);
    return Guarded(0, [&] { return Faulted(fn) ? 0 : Sim().ChangeSpeed(playHandle, true); });
}

int32_t WIRELINK_SlowPlayBack(int32_t playHandle) {
    const char* const fn = __func__;
    Record(fn, "play", playHandle);
    return Guarded(0, [&] { return Faulted(fn) ? 0 : Sim().ChangeSpeed(playHandle, false); });
}

int32_t WIRELINK_StopPlayBack(int32_t playHandle) {
    Record(__func__, "play", playHandle);
    return Guarded(0, [&] { return Sim().StopPlayBack(playHandle); });
}

int32_t WIRELINK_DownLoadMultiFile(int32_t loginHandle, const WirelinkApi::MultiFileRequest* request,
                                   WirelinkApi::MultiFileResult* result, int32_t waitTime) {
    const char* const fn = __func__;
    // A null request is logged with count -1, which keeps it apart from a real request for 0
    // files.
    RecordNetworkCall(fn, "login", loginHandle, "count", request == nullptr ? -1 : request->count, "value",
                      request == nullptr ? 0 : request->value, "wait", waitTime);
    return Guarded(0, [&] { return Faulted(fn) ? 0 : Sim().DownloadFiles(loginHandle, request, result); });
}

// Ends in the same StopJob as WIRELINK_StopDownload, so the two differ in the name they log and
// not in what they ask of the simulator.
int32_t WIRELINK_StopLoadMultiFile(int32_t handle) {
    Record(__func__, "handle", handle);
    return Guarded(0, [&] { return Sim().StopJob(handle); });
}

int32_t WIRELINK_DownloadByRecordFile(int32_t loginHandle, const WirelinkApi::RecordFileInfo* record,
                                      const char* savePath, WirelinkApi::DownloadPosCallback callback,
                                      void* user) {
    const char* const fn = __func__;
    RecordNetworkCall(fn, "login", loginHandle, "path", savePath);
    return Guarded(0, [&] {
        return Faulted(fn) ? 0 : Sim().DownloadRecord(loginHandle, record, savePath, callback, user);
    });
}

// The start and end times are forwarded but not logged, so two downloads that differ just in their
// range leave identical lines.
int32_t WIRELINK_DownloadByTime(int32_t loginHandle, int32_t channel, int32_t recordType,
                                const WirelinkApi::RecordTime* start, const WirelinkApi::RecordTime* end,
                                const char* savePath, WirelinkApi::TimeDownloadPosCallback callback,
                                void* user) {
    const char* const fn = __func__;
    RecordNetworkCall(fn, "login", loginHandle, "channel", channel, "type", recordType, "path", savePath);
    return Guarded(0, [&] {
        return Faulted(fn) ? 0
                           : Sim().DownloadByTime(loginHandle, channel, recordType, start, end, savePath,
                                                  callback, user);
    });
}

int32_t WIRELINK_StopDownload(int32_t handle) {
    Record(__func__, "handle", handle);
    return Guarded(0, [&] { return Sim().StopJob(handle); });
}

int32_t WIRELINK_QVPTZControlEx(int32_t loginHandle, int32_t channel, int32_t command, int32_t param1,
                                int32_t param2, int32_t param3, int32_t stop) {
    const char* const fn = __func__;
    // Uses the plain Record, so moving a camera from the shared thread isn't reported on standard
    // error.
    Record(fn, "login", loginHandle, "channel", channel, "command", command, "p1", param1, "p2", param2, "p3",
           param3, "stop", stop);
    return Guarded(0, [&] {
        return Faulted(fn) ? 0 : Sim().Ptz(loginHandle, channel, command, param1, param2, param3, stop);
    });
}

int32_t WIRELINK_StartTalkEx(int32_t loginHandle, WirelinkApi::TalkCallback callback, void* user) {
    const char* const fn = __func__;
    // The thread check is called by itself because RecordNetworkCall would also write the log
    // line, and here that has to wait until the talk's handle is known.
    TellIfOnComponentThread(fn);
    // A fault or an exception leaves 0 here, so a talk that failed to open is still logged, as
    // talk=0.
    const int32_t talk =
        Guarded(0, [&] { return Faulted(fn) ? 0 : Sim().StartTalk(loginHandle, callback, user); });
    // Logged with the talk it opened, so that a test can follow that talk's counters.
    Record(fn, "login", loginHandle, "talk", talk);
    return talk;
}

int32_t WIRELINK_StopTalkEx(int32_t talkHandle) {
    Record(__func__, "talk", talkHandle);
    return Guarded(0, [&] { return Sim().StopTalk(talkHandle); });
}

// Not logged and not open to faults, so sending many pieces of audio doesn't fill the log with
// lines.
int32_t WIRELINK_TalkSendData(int32_t talkHandle, const uint8_t* data, int32_t length) {
    return Guarded(0, [&] { return Sim().TalkSend(talkHandle, data, length); });
}

int32_t WIRELINK_AudioDec(const uint8_t* data, int32_t length) {
    return Guarded(0, [&] { return Sim().AudioDecode(data, length); });
}

// Start and stop share SetCapture and differ in its flag. A fault can be injected into the start
// but isn't taken by the stop.
int32_t WIRELINK_RecordStart() {
    const char* const fn = __func__;
    Record(fn);
    return Guarded(0, [&] { return Faulted(fn) ? 0 : Sim().SetCapture(true); });
}

int32_t WIRELINK_RecordStop() {
    Record(__func__);
    return Guarded(0, [&] { return Sim().SetCapture(false); });
}

int32_t WIRELINK_CreateTransComChannel(int32_t loginHandle, int32_t portType, int32_t baudRate,
                                       int32_t dataBits, int32_t stopBits, int32_t parity,
                                       WirelinkApi::SerialCallback callback, void* user) {
    const char* const fn = __func__;
    // The line settings are logged so that a test can check them; of these the simulator receives
    // just the port type.
    RecordNetworkCall(fn, "login", loginHandle, "port", portType, "baud", baudRate, "data", dataBits,
                      "stopBits", stopBits, "parity", parity);
    return Guarded(
        0, [&] { return Faulted(fn) ? 0 : Sim().CreateSerial(loginHandle, portType, callback, user); });
}

int32_t WIRELINK_DestroyTransComChannel(int32_t channelHandle) {
    Record(__func__, "channel", channelHandle);
    return Guarded(0, [&] { return Sim().DestroySerial(channelHandle); });
}

int32_t WIRELINK_SendTransComData(int32_t channelHandle, const uint8_t* data, int32_t length) {
    const char* const fn = __func__;
    // Logs the number of bytes and not the bytes themselves.
    Record(fn, "channel", channelHandle, "length", length);
    return Guarded(0, [&] { return Faulted(fn) ? 0 : Sim().SendSerial(channelHandle, data, length); });
}

// Puts bytes in from the device's side. Like the other WIRELINK_Sim_ functions it isn't logged and
// takes no fault, so a test's own steering doesn't show up among the SDK calls it is checking.
int32_t WIRELINK_Sim_SerialInput(const char* ip, int32_t port, const uint8_t* data, int32_t length) {
    return Guarded(0, [&] {
        // The vector is built from a pointer range, so null data or a negative length must be
        // stopped first. The refusal returns 0 and leaves the last error alone.
        if (ip == nullptr || data == nullptr || length <= 0) {
            return 0;
        }
        return Sim().SerialInput(ip, port, std::vector<uint8_t>(data, data + length));
    });
}

int32_t WIRELINK_Sim_TalkCounters(int32_t talkHandle, int64_t* sentToDevice, int64_t* decoded) {
    return Guarded(0, [&] { return Sim().TalkCounters(talkHandle, sentToDevice, decoded); });
}

// Control functions.

int32_t WIRELINK_Sim_SetDevicesFile(const char* path) {
    // Null is refused here with 0, without setting the last error, so a test can't learn the
    // reason from WIRELINK_GetLastError.
    return Guarded(0, [&] { return path == nullptr ? 0 : Sim().SetDevicesFile(path); });
}

int32_t WIRELINK_Sim_SetDevicesText(const char* json) {
    return Guarded(0, [&] { return json == nullptr ? 0 : Sim().SetDevicesText(json); });
}

void WIRELINK_Sim_Reset() {
    Guarded(0, [&] {
        Sim().Reset();
        return 0;
    });
}

int32_t WIRELINK_Sim_InjectEvent(const char* ip, int32_t port, const char* text, const uint8_t* attachment,
                                 int32_t attachmentLength) {
    return Guarded(0, [&] {
        if (ip == nullptr || text == nullptr) {
            return 0;
        }
        std::vector<uint8_t> bytes;
        // An attachment is optional: without a pointer or with a length of 0 or less the event is
        // still sent, with no bytes.
        if (attachment != nullptr && attachmentLength > 0) {
            bytes.assign(attachment, attachment + attachmentLength);
        }
        return Sim().InjectEvent(ip, port, text, bytes);
    });
}

int32_t WIRELINK_Sim_SetAttachBehaviour(const char* ip, int32_t port, int32_t delayMs,
                                        const char* notification) {
    return Guarded(0, [&] {
        // A null notification is passed on as an empty string; a null address is refused.
        return ip == nullptr
                   ? 0
                   : Sim().SetAttachBehaviour(ip, port, delayMs, notification == nullptr ? "" : notification);
    });
}

int32_t WIRELINK_Sim_SetSlow(const char* ip, int32_t port, int32_t ms) {
    // A negative delay is refused with 0, while a delay of 0 is let through.
    return Guarded(0, [&] { return ip == nullptr || ms < 0 ? 0 : Sim().SetSlow(ip, port, ms); });
}

// Dropping and restoring are one simulator call with opposite flags, so WIRELINK_Sim_RestoreDevice
// undoes this when given the same address and port.
int32_t WIRELINK_Sim_DropDevice(const char* ip, int32_t port) {
    return Guarded(0, [&] { return ip == nullptr ? 0 : Sim().DropDevice(ip, port, true); });
}

int32_t WIRELINK_Sim_RestoreDevice(const char* ip, int32_t port) {
    return Guarded(0, [&] { return ip == nullptr ? 0 : Sim().DropDevice(ip, port, false); });
}

int32_t WIRELINK_Sim_StallDevice(const char* ip, int32_t port, int32_t stalled) {
    return Guarded(0, [&] { return ip == nullptr ? 0 : Sim().StallDevice(ip, port, stalled != 0); });
}

// The name must be the exported one in full, such as "WIRELINK_Logout", because exports look their
// faults up by __func__. It isn't checked: a misspelled name is queued without complaint and no
// export asks for it.
void WIRELINK_Sim_FailNextCall(const char* function, int32_t errorCode) {
    if (function == nullptr) {
        return;
    }
    Guarded(0, [&] {
        Sim().Faults().Add(function, errorCode);
        return 0;
    });
}

// Returns the full length of the log without its terminator, even when the copy is cut short. A
// caller can pass null to learn the length and then supply one byte more. A log that grows between
// the two calls is cut again, which shows as a result not less than the size given.
int32_t WIRELINK_Sim_CallLog(char* buffer, int32_t size) {
    return Guarded(0, [&] {
        const std::string text = Sim().Log().Text();
        if (buffer != nullptr && size > 0) {
            // One byte is kept for the terminator. With 10 characters of text and a size of 5, 4
            // are copied, the fifth byte is the terminator and 10 is returned. The size > 0 test
            // above matters: 0 - 1 as size_t would wrap to a huge limit.
            const size_t count = std::min(text.size(), static_cast<size_t>(size) - 1);
            std::memcpy(buffer, text.data(), count);
            buffer[count] = '\0';
        }
        return static_cast<int32_t>(text.size());
    });
}

void WIRELINK_Sim_ClearCallLog() {
    Guarded(0, [&] {
        Sim().Log().Clear();
        return 0;
    });
}

// Registering and unregistering use one simulator call, told apart by the last argument. A null
// registration is taken as empty.
int32_t WIRELINK_Sim_RegisterDevice(const char* listenIp, int32_t listenPort, const char* deviceIp,
                                    int32_t devicePort, const char* registration) {
    return Guarded(0, [&] {
        if (listenIp == nullptr || deviceIp == nullptr) {
            return 0;
        }
        return Sim().RegisterDevice(listenIp, listenPort, deviceIp, devicePort, Text(registration), true);
    });
}

int32_t WIRELINK_Sim_UnregisterDevice(const char* listenIp, int32_t listenPort, const char* deviceIp,
                                      int32_t devicePort) {
    return Guarded(0, [&] {
        if (listenIp == nullptr || deviceIp == nullptr) {
            return 0;
        }
        return Sim().RegisterDevice(listenIp, listenPort, deviceIp, devicePort, "", false);
    });
}

// Copies as many bytes as fit and returns how many there are, so a result larger than the size
// means the copy was cut short. These are raw bytes, and no terminator is added.
int32_t WIRELINK_Sim_LastDecoded(uint8_t* buffer, int32_t size) {
    return Guarded(0, [&] {
        const std::vector<uint8_t> bytes = Sim().LastDecoded();
        // An empty vector may give a null data pointer, which memcpy must not be handed even for 0
        // bytes.
        if (buffer != nullptr && size > 0 && !bytes.empty()) {
            std::memcpy(buffer, bytes.data(), std::min(bytes.size(), static_cast<size_t>(size)));
        }
        return static_cast<int32_t>(bytes.size());
    });
}

// Failure is -1 so that a record with no bytes can be reported as 0. The copy is cut to the
// buffer, but the full size is returned, as in WIRELINK_Sim_LastDecoded.
int32_t WIRELINK_Sim_RecordBytes(const char* ip, int32_t port, const char* filePath, uint8_t* buffer,
                                 int32_t size) {
    return Guarded(-1, [&] {
        std::vector<uint8_t> bytes;
        if (ip == nullptr || filePath == nullptr || Sim().RecordBytes(ip, port, filePath, bytes) < 0) {
            return -1;
        }
        if (buffer != nullptr && size > 0 && !bytes.empty()) {
            std::memcpy(buffer, bytes.data(), std::min(bytes.size(), static_cast<size_t>(size)));
        }
        return static_cast<int32_t>(bytes.size());
    });
}

int32_t WIRELINK_Sim_ActiveStreams() {
    return Guarded(0, [&] { return Sim().ActiveStreams(); });
}

// Gives 1 when the simulator reports that its events are idle. The 0 covers an exception as well
// as a wait that ended without that.
int32_t WIRELINK_Sim_WaitEventsIdle(int32_t timeoutMs) {
    return Guarded(0, [&] { return Sim().WaitEventsIdle(timeoutMs) ? 1 : 0; });
}

int32_t WIRELINK_Sim_SendSnapEvent(const char* ip, int32_t port, int32_t index, const char* infoText) {
    return Guarded(-1, [&] { return ip == nullptr ? -1 : Sim().SendSnapEvent(ip, port, index, infoText); });
}

// Copies text by the same rules as WIRELINK_Sim_CallLog: cut to fit, terminated, full length
// returned. A null address or a refusal by the simulator gives -1 and leaves the buffer untouched,
// which keeps failure apart from an empty state.
int32_t WIRELINK_Sim_SnapState(const char* ip, int32_t port, char* buffer, int32_t size) {
    return Guarded(-1, [&] {
        std::string text;
        if (ip == nullptr || !Sim().SnapState(ip, port, text)) {
            return -1;
        }
        if (buffer != nullptr && size > 0) {
            const size_t count = std::min(text.size(), static_cast<size_t>(size) - 1);
            std::memcpy(buffer, text.data(), count);
            buffer[count] = '\0';
        }
        return static_cast<int32_t>(text.size());
    });
}

// A missing argument or an exception gives -1, because 0 is a meaningful answer: a test looking
// for leftover objects must not take a failed query for a count of none.
int32_t WIRELINK_Sim_LiveObjects(const char* ip, int32_t port, const char* service) {
    return Guarded(-1, [&] { return ip == nullptr || service == nullptr ? -1 : Sim().LiveObjects(ip, port, service); });
}

}  // extern "C"
