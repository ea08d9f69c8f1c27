// The drawer's exported functions. Each call is logged and then goes to the drawer's state; a call
// without a port (0 or below) or with a missing text or region fails.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "sdkshelf/sketchlay/Drawer.h"
#include "sdkshelf/sketchlay/SketchlayApi.h"
#include "sdkshelf/sketchlay/SketchlaySim.h"

#define SKETCH_VISIBLE __attribute__((visibility("default")))

// Every function with the parameters the shared declaration gives it, so a definition below that
// differs does not compile.
extern "C" {
#define SKETCHLAY_DECLARE_EXPORT(prefix, name, params) SKETCH_VISIBLE int prefix##name params;
SKETCHLAY_FUNCTIONS(SKETCHLAY_DECLARE_EXPORT)
#undef SKETCHLAY_DECLARE_EXPORT
SKETCH_VISIBLE int SKETCH_Sim_Reset();
SKETCH_VISIBLE int SKETCH_Sim_GetCallLog(char* buffer, int size);
SKETCH_VISIBLE int SKETCH_Sim_ClearCallLog();
SKETCH_VISIBLE int SKETCH_Sim_GetPortState(int port, SketchlaySim::PortState* state);
SKETCH_VISIBLE int SKETCH_Sim_GetLibraryState(SketchlaySim::LibraryState* state);
SKETCH_VISIBLE int SKETCH_Sim_GetRuleTrackAlarm(int port, const char* rule);
SKETCH_VISIBLE int SKETCH_Sim_PlayTargets(int port, const char* script);
SKETCH_VISIBLE int SKETCH_Sim_WaitTargets(int port, int timeoutMs);
}

namespace {

using Sketchlay::Drawer;

std::string Text(int value) {
    return std::to_string(value);
}
std::string Text(const char* value) {
    return value == nullptr ? "null" : std::string("\"") + value + "\"";
}
std::string Text(const void* value) {
    if (value == nullptr) {
        return "null";
    }
    char text[32];
    std::snprintf(text, sizeof(text), "%p", value);
    return text;
}
std::string Region(const int* region) {
    if (region == nullptr) {
        return "null";
    }
    return "{" + Text(region[0]) + "," + Text(region[1]) + "," + Text(region[2]) + "," + Text(region[3]) + "}";
}

template <class... A>
void Log(const char* function, const A&... values) {
    std::string text;
    ((text += (text.empty() ? "" : ",") + values), ...);
    Drawer::Instance().Log(std::string(function) + "(" + text + ")");
}

Drawer& D() {
    return Drawer::Instance();
}

}  // namespace

extern "C" {

int SKETCH_SetStringEncodeType(int type) {
    Log("SKETCH_SetStringEncodeType", Text(type));
    D().SetStringEncodeType(type);
    return 1;
}

int SKETCH_SetShowTrackType(int port, int type) {
    Log("SKETCH_SetShowTrackType", Text(port), Text(type));
    return port > 0 && D().SetShowTrackType(port, type) ? 1 : 0;
}

int SKETCH_SetDrawOneTrackCallback(int port, SketchlayApi::DrawOneTrackCallback callback, void* user) {
    Log("SKETCH_SetDrawOneTrackCallback", Text(port), Text(reinterpret_cast<const void*>(callback)),
        Text(static_cast<const void*>(user)));
    return port > 0 && D().SetTrackCallback(port, callback, user) ? 1 : 0;
}

int SKETCH_SetRuleTrackAlarm(int port, const char* rule, int enable) {
    Log("SKETCH_SetRuleTrackAlarm", Text(port), Text(rule), Text(enable));
    return port > 0 && rule != nullptr && D().SetRuleTrackAlarm(port, rule, enable != 0) ? 1 : 0;
}

int ESKETCH_SetIVSDisplayRegion(int port, const int* region, int enable) {
    Log("ESKETCH_SetIVSDisplayRegion", Text(port), Region(region), Text(enable));
    return port > 0 && region != nullptr && D().SetDisplayRegion(port, region, enable) ? 1 : 0;
}

int SKETCH_Sim_Reset() {
    D().Reset();
    return 1;
}

int SKETCH_Sim_GetCallLog(char* buffer, int size) {
    const std::string text = D().CallLogText();
    if (buffer != nullptr && size > 0) {
        const size_t copied = std::min(text.size(), static_cast<size_t>(size - 1));
        std::memcpy(buffer, text.data(), copied);
        buffer[copied] = '\0';
    }
    return static_cast<int>(text.size());
}

int SKETCH_Sim_ClearCallLog() {
    D().ClearCallLog();
    return 1;
}

int SKETCH_Sim_GetPortState(int port, SketchlaySim::PortState* state) {
    if (state == nullptr) {
        return 0;
    }
    return D().PortState(port, *state) ? 1 : 0;
}

int SKETCH_Sim_GetLibraryState(SketchlaySim::LibraryState* state) {
    if (state == nullptr) {
        return 0;
    }
    *state = D().State();
    return 1;
}

int SKETCH_Sim_GetRuleTrackAlarm(int port, const char* rule) {
    return rule == nullptr ? -1 : D().RuleTrackAlarm(port, rule);
}

int SKETCH_Sim_PlayTargets(int port, const char* script) {
    if (port <= 0 || script == nullptr) {
        return -1;
    }
    return D().PlayTargets(port, script);
}

int SKETCH_Sim_WaitTargets(int port, int timeoutMs) {
    return D().WaitTargets(port, timeoutMs) ? 1 : 0;
}

}  // extern "C"
