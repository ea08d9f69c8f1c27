// The exported SDK functions: each records its call, takes an injected fault if one is queued, and
// forwards to the simulator. Nothing thrown inside reaches the caller.
#include <cstring>
#include <sstream>
#include <string>

#include "sdkshelf/wirelink/Simulator.h"
#include "sdkshelf/wirelink/WirelinkApi.h"

namespace {

using Wirelink::Simulator;

Simulator& Sim() { return Simulator::Instance(); }

void AppendValue(std::ostringstream& line, const char* value) { line << (value == nullptr ? "(null)" : value); }
void AppendValue(std::ostringstream& line, const void* value) { line << (value == nullptr ? "0" : "ptr"); }
template <class T>
void AppendValue(std::ostringstream& line, const T& value) {
    line << value;
}

void AppendPairs(std::ostringstream&) {}
template <class V, class... Rest>
void AppendPairs(std::ostringstream& line, const char* name, const V& value, const Rest&... rest) {
    line << ' ' << name << '=';
    AppendValue(line, value);
    AppendPairs(line, rest...);
}

template <class... Pairs>
void Record(const char* function, const Pairs&... pairs) {
    std::ostringstream line;
    line << function;
    AppendPairs(line, pairs...);
    Sim().Log().Add(line.str());
}

// True when a fault was queued for the function; the last error then holds its code.
bool Faulted(const char* function) {
    int code = 0;
    if (!Sim().Faults().Take(function, code)) {
        return false;
    }
    Simulator::SetLastError(static_cast<uint32_t>(code));
    return true;
}

template <class F, class R>
R Guarded(R failure, F&& body) {
    try {
        return body();
    } catch (...) {
        Simulator::SetLastError(WirelinkApi::kErrorBase | 0xFFF);
        return failure;
    }
}

std::string Text(const char* text) { return text == nullptr ? std::string() : std::string(text); }

}  // namespace

extern "C" {

int32_t WIRELINK_InitEx(WirelinkApi::ConnectionCallback onConnection, void* user, const WirelinkApi::InitParam* param) {
    const char* const fn = __func__;
    Record(__func__, "version", param == nullptr ? 0 : param->version);
    return Guarded(0, [&] { return Faulted(fn) ? 0 : Sim().Init(onConnection, user, param); });
}

void WIRELINK_SetNetworkParam(const WirelinkApi::NetworkParam* param) {
    if (param == nullptr) {
        Record(__func__, "param", "(null)");
        return;
    }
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
    Record(__func__, "callback", reinterpret_cast<const void*>(onReconnect), "user", static_cast<const void*>(user));
    Guarded(0, [&] {
        Sim().SetReconnectCallback(onReconnect, user);
        return 0;
    });
}

void WIRELINK_SetDVRMessCallBack(void* callback, void* user) {
    Record(__func__, "callback", static_cast<const void*>(callback), "user", static_cast<const void*>(user));
}

void WIRELINK_Cleanup() {
    Record(__func__);
    Guarded(0, [&] {
        Sim().Cleanup();
        return 0;
    });
}

int32_t WIRELINK_GetLastError() { return static_cast<int32_t>(Simulator::LastError()); }

int32_t WIRELINK_LoginEx(const char* ip, int32_t port, const char* user, const char* password, int32_t loginType,
                         void*, WirelinkApi::DeviceInfo* info, int32_t* error) {
    const char* const fn = __func__;
    Record(__func__, "ip", ip, "port", port, "user", user, "password", "***", "type", loginType);
    return Guarded(0, [&] { return Sim().Login(fn, ip, port, user, password, loginType, "", info, error); });
}

int32_t WIRELINK_LoginEx2(const char* ip, int32_t port, const char* user, const char* password, int32_t loginType,
                          const char* registration, WirelinkApi::DeviceInfo* info, int32_t* error) {
    const char* const fn = __func__;
    Record(__func__, "ip", ip, "port", port, "user", user, "password", "***", "type", loginType, "registration",
           registration);
    return Guarded(0, [&] {
        return Sim().Login(fn, ip, port, user, password, loginType, Text(registration), info, error);
    });
}

int32_t WIRELINK_LoginWithHighLevelSecurity(const WirelinkApi::LoginSecurityIn* in, WirelinkApi::LoginSecurityOut* out) {
    const char* const fn = __func__;
    if (in == nullptr || out == nullptr || in->size != static_cast<int32_t>(sizeof(*in)) ||
        out->size != static_cast<int32_t>(sizeof(*out))) {
        Record(__func__, "records", "invalid");
        Simulator::SetLastError(WirelinkApi::kErrorBadArgument);
        return 0;
    }
    // The fields are fixed-size: read them only up to their ends.
    const std::string ip(in->ip, strnlen(in->ip, sizeof(in->ip)));
    const std::string user(in->user, strnlen(in->user, sizeof(in->user)));
    const std::string password(in->password, strnlen(in->password, sizeof(in->password)));
    Record(__func__, "ip", ip, "port", in->port, "user", user, "password", "***", "specCap", in->specCap,
           "capability", in->capability == nullptr ? -1 : *in->capability, "tls", in->tlsType);
    return Guarded(0, [&] {
        int32_t error = 0;
        const int32_t handle = Sim().Login(fn, ip.c_str(), in->port, user.c_str(), password.c_str(), 0, "",
                                           &out->deviceInfo, &error);
        out->error = error;
        return handle;
    });
}

int32_t WIRELINK_Logout(int32_t loginHandle) {
    const char* const fn = __func__;
    Record(__func__, "login", loginHandle);
    return Guarded(0, [&] { return Faulted(fn) ? 0 : Sim().Logout(loginHandle); });
}

int32_t WIRELINK_QueryUserInfoNew(int32_t loginHandle, WirelinkApi::UserRightsBlock* block, void*, int32_t waitTime) {
    const char* const fn = __func__;
    Record(__func__, "login", loginHandle, "wait", waitTime);
    return Guarded(0, [&] { return Faulted(fn) ? 0 : Sim().QueryUserInfo(loginHandle, block); });
}

int32_t WIRELINK_GetDevConfig(int32_t loginHandle, int32_t command, int32_t channel, void* buffer, int32_t size,
                              int32_t* returned, int32_t waitTime) {
    const char* const fn = __func__;
    Record(__func__, "login", loginHandle, "command", command, "channel", channel, "size", size, "wait", waitTime);
    return Guarded(0, [&] {
        return Faulted(fn) ? 0 : Sim().GetDevConfig(loginHandle, command, buffer, size, returned);
    });
}

int32_t WIRELINK_SetDeviceMode(int32_t loginHandle, int32_t mode, const void* value) {
    const char* const fn = __func__;
    int32_t first = 0;
    if (value != nullptr) {
        std::memcpy(&first, value, sizeof(first));
    }
    Record(__func__, "login", loginHandle, "mode", mode, "value", first);
    return Guarded(0, [&] { return Faulted(fn) ? 0 : Sim().SetDeviceMode(loginHandle, mode, value); });
}

int32_t WIRELINK_TransmitInfoForWeb(int32_t loginHandle, const char* request, int32_t requestLength, char* reply,
                                    int32_t replySize, int32_t reserved, int32_t waitTime) {
    const char* const fn = __func__;
    Record(__func__, "login", loginHandle, "length", requestLength, "replySize", replySize, "reserved", reserved,
           "wait", waitTime);
    return Guarded(0, [&] {
        return Faulted(fn) ? 0 : Sim().Transmit(loginHandle, request, requestLength, reply, replySize);
    });
}

int32_t WIRELINK_TransmitInfoForWebEx(int32_t loginHandle, const WirelinkApi::TransmitExIn* in,
                                      WirelinkApi::TransmitExOut* out, int32_t waitTime) {
    const char* const fn = __func__;
    Record(__func__, "login", loginHandle, "wait", waitTime);
    return Guarded(0, [&] { return Faulted(fn) ? 0 : Sim().TransmitEx(loginHandle, in, out); });
}

int32_t WIRELINK_AttachTransmitInfo(int32_t loginHandle, const WirelinkApi::AttachIn* in, WirelinkApi::AttachOut* out,
                                    int32_t waitTime) {
    const char* const fn = __func__;
    Record(__func__, "login", loginHandle, "wait", waitTime);
    return Guarded(0, [&] { return Faulted(fn) ? 0 : Sim().Attach(loginHandle, in, out); });
}

int32_t WIRELINK_DetachTransmitInfo(int32_t loginHandle, const WirelinkApi::DetachIn* in, WirelinkApi::DetachOut* out,
                                    int32_t waitTime) {
    const char* const fn = __func__;
    Record(__func__, "login", loginHandle, "wait", waitTime);
    return Guarded(0, [&] { return Faulted(fn) ? 0 : Sim().Detach(loginHandle, in, out); });
}

int32_t WIRELINK_RealPlayEx(int32_t loginHandle, int32_t channel, intptr_t window, int32_t streamType) {
    const char* const fn = __func__;
    Record(__func__, "login", loginHandle, "channel", channel, "window", window, "type", streamType);
    return Guarded(0, [&] { return Faulted(fn) ? 0 : Sim().RealPlay(loginHandle, channel, streamType); });
}

int32_t WIRELINK_SetRealDataCallBack(int32_t playHandle, WirelinkApi::RealDataCallback callback, void* user) {
    const char* const fn = __func__;
    Record(__func__, "play", playHandle, "callback", reinterpret_cast<const void*>(callback));
    return Guarded(0, [&] { return Faulted(fn) ? 0 : Sim().SetRealDataCallback(playHandle, callback, user); });
}

int32_t WIRELINK_StopRealPlay(int32_t playHandle) {
    Record(__func__, "play", playHandle);
    return Guarded(0, [&] { return Sim().StopRealPlay(playHandle); });
}

int64_t WIRELINK_GetStatiscFlux(int32_t loginHandle, int32_t playHandle) {
    return Guarded(int64_t{0}, [&] { return Sim().Flux(loginHandle, playHandle); });
}

int32_t WIRELINK_ListenServer(const char* ip, int32_t port, int32_t timeout, WirelinkApi::ListenCallback callback,
                              void* user) {
    const char* const fn = __func__;
    Record(__func__, "ip", ip, "port", port, "timeout", timeout);
    return Guarded(0, [&] { return Faulted(fn) ? 0 : Sim().Listen(ip, port, callback, user); });
}

int32_t WIRELINK_StopListen(int32_t listenHandle) {
    Record(__func__, "listen", listenHandle);
    return Guarded(0, [&] { return Sim().StopListen(listenHandle); });
}

// Control functions.

int32_t WIRELINK_Sim_SetDevicesFile(const char* path) {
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
        if (attachment != nullptr && attachmentLength > 0) {
            bytes.assign(attachment, attachment + attachmentLength);
        }
        return Sim().InjectEvent(ip, port, text, bytes);
    });
}

int32_t WIRELINK_Sim_DropDevice(const char* ip, int32_t port) {
    return Guarded(0, [&] { return ip == nullptr ? 0 : Sim().DropDevice(ip, port, true); });
}

int32_t WIRELINK_Sim_RestoreDevice(const char* ip, int32_t port) {
    return Guarded(0, [&] { return ip == nullptr ? 0 : Sim().DropDevice(ip, port, false); });
}

void WIRELINK_Sim_FailNextCall(const char* function, int32_t errorCode) {
    if (function == nullptr) {
        return;
    }
    Guarded(0, [&] {
        Sim().Faults().Add(function, errorCode);
        return 0;
    });
}

int32_t WIRELINK_Sim_CallLog(char* buffer, int32_t size) {
    return Guarded(0, [&] {
        const std::string text = Sim().Log().Text();
        if (buffer != nullptr && size > 0) {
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

int32_t WIRELINK_Sim_RegisterDevice(const char* listenIp, int32_t listenPort, const char* deviceIp, int32_t devicePort,
                                    const char* registration) {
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

int32_t WIRELINK_Sim_ActiveStreams() {
    return Guarded(0, [&] { return Sim().ActiveStreams(); });
}

int32_t WIRELINK_Sim_WaitEventsIdle(int32_t timeoutMs) {
    return Guarded(0, [&] { return Sim().WaitEventsIdle(timeoutMs) ? 1 : 0; });
}

}  // extern "C"
