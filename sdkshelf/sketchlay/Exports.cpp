// The drawer's exported functions. Each call is logged and then goes to the drawer's state; a call
// without a port (0 or below) or with a missing text or region fails.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "sdkshelf/sketchlay/Drawer.h"
#include "sdkshelf/sketchlay/SketchlayApi.h"
#include "sdkshelf/sketchlay/SketchlaySim.h"

// Turns flat C calls into calls on the single Drawer instance, which holds all the state; nothing
// is kept here. A drawing function first writes its name and arguments to the drawer's call log,
// then checks its arguments, so refused calls show up in the log too. Some settings go no further
// than the log and are answered from the port alone. The SKETCH_Sim functions are not logged
// themselves; through them a test reads the log and state back, resets the drawer or plays
// targets.
#define SKETCH_VISIBLE __attribute__((visibility("default")))

// Every function with the parameters the shared declaration gives it, so a definition below that
// differs does not compile.
extern "C" {
// Pastes prefix and name together, so ESKETCH_ and SetIVSDisplayRegion declare
// ESKETCH_SetIVSDisplayRegion. The definitions further down take their visibility from these
// declarations and need not repeat the attribute.
#define SKETCHLAY_DECLARE_EXPORT(prefix, name, params) SKETCH_VISIBLE int prefix##name params;
SKETCHLAY_FUNCTIONS(SKETCHLAY_DECLARE_EXPORT)
#undef SKETCHLAY_DECLARE_EXPORT
SKETCH_VISIBLE int SKETCH_Sim_Reset();
// The SKETCH_Sim functions are not in SKETCHLAY_FUNCTIONS, so they are declared by hand. Their
// signatures must be kept in step with the pointer types in SketchlaySim.h, because nothing here
// compares the two.
SKETCH_VISIBLE int SKETCH_Sim_GetCallLog(char* buffer, int size);
SKETCH_VISIBLE int SKETCH_Sim_ClearCallLog();
SKETCH_VISIBLE int SKETCH_Sim_GetPortState(int port, SketchlaySim::PortState* state);
SKETCH_VISIBLE int SKETCH_Sim_GetLibraryState(SketchlaySim::LibraryState* state);
SKETCH_VISIBLE int SKETCH_Sim_GetRuleTrackAlarm(int port, const char* rule);
SKETCH_VISIBLE int SKETCH_Sim_PlayTargets(int port, const char* script);
SKETCH_VISIBLE int SKETCH_Sim_WaitTargets(int port, int timeoutMs);
SKETCH_VISIBLE int SKETCH_Sim_GetOverlayState(int port, SketchlaySim::OverlayState* state);
SKETCH_VISIBLE int SKETCH_Sim_QueueExtraBuffer(int port, int type, const void* buffer, int length);
}

namespace {

using Sketchlay::Drawer;

std::string Text(int value) {
    return std::to_string(value);
}
// The quotes keep a null pointer, logged as null, apart from the text "null". A char* argument
// also picks this overload and is read up to its zero byte, which is why binary buffers are logged
// as the word data instead.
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
// Pads to at least six digits: 255 gives 0x0000FF. A value with its top byte set takes eight, so
// -1 gives 0xFFFFFFFF, which still fits the 16 bytes.
std::string Hex(int value) {
    char text[16];
    std::snprintf(text, sizeof(text), "0x%06X", static_cast<unsigned>(value));
    return text;
}
// Reads four ints from any pointer that is not null, so regions, rectangles and the text position
// must all point to four.
std::string Region(const int* region) {
    if (region == nullptr) {
        return "null";
    }
    return "{" + Text(region[0]) + "," + Text(region[1]) + "," + Text(region[2]) + "," + Text(region[3]) + "}";
}

// The fold puts a comma before each value except the first. SetPen with 1, 2, 0, 3 and 255 is
// logged as SKETCH_SetPen(1,2,0,3,0x0000FF). Values may be strings or plain literals, as both
// convert to std::string.
template <class... A>
void Log(const char* function, const A&... values) {
    std::string text;
    ((text += (text.empty() ? "" : ",") + std::string(values)), ...);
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
    // && binds tighter than ?:, so the whole condition picks 1 or 0, and a port of 0 or below
    // stops before the drawer is asked.
    return port > 0 && D().SetShowTrackType(port, type) ? 1 : 0;
}

int SKETCH_SetDrawOneTrackCallback(int port, SketchlayApi::DrawOneTrackCallback callback, void* user) {
    // A function pointer does not convert to const void* by itself, hence the reinterpret_cast.
    Log("SKETCH_SetDrawOneTrackCallback", Text(port), Text(reinterpret_cast<const void*>(callback)),
        Text(static_cast<const void*>(user)));
    return port > 0 && D().SetTrackCallback(port, callback, user) ? 1 : 0;
}

int SKETCH_SetRuleTrackAlarm(int port, const char* rule, int enable) {
    Log("SKETCH_SetRuleTrackAlarm", Text(port), Text(rule), Text(enable));
    // Any nonzero enable is passed on as true, while the log keeps the number that was given.
    return port > 0 && rule != nullptr && D().SetRuleTrackAlarm(port, rule, enable != 0) ? 1 : 0;
}

int ESKETCH_SetIVSDisplayRegion(int port, const int* region, int enable) {
    Log("ESKETCH_SetIVSDisplayRegion", Text(port), Region(region), Text(enable));
    return port > 0 && region != nullptr && D().SetDisplayRegion(port, region, enable) ? 1 : 0;
}

int SKETCH_Open(int port) {
    Log("SKETCH_Open", Text(port));
    return port > 0 && D().Open(port) ? 1 : 0;
}

int SKETCH_Close(int port) {
    Log("SKETCH_Close", Text(port));
    return port > 0 && D().Close(port) ? 1 : 0;
}

int SKETCH_SetEnable(int port, int item, int value) {
    Log("SKETCH_SetEnable", Text(port), Text(item), Text(value));
    return port > 0 && D().SetEnable(port, item, value) ? 1 : 0;
}

int SKETCH_Reset(int port, int item) {
    Log("SKETCH_Reset", Text(port), Text(item));
    return port > 0 && D().ResetItem(port, item) ? 1 : 0;
}

int SKETCH_SetPen(int port, int pen, int style, int width, int colour) {
    Log("SKETCH_SetPen", Text(port), Text(pen), Text(style), Text(width), Hex(colour));
    // Style and width are only logged; the drawer gets the pen and its colour.
    return port > 0 && D().SetPen(port, pen, colour) ? 1 : 0;
}

int SKETCH_Ioctl(int port, int command, void* record, int length) {
    // The first two ints are copied out before the call, because a hit test returns the object ID
    // in the place of x. A null record or one under 8 bytes is logged as 0,0.
    int32_t point[2] = {};
    if (record != nullptr && length >= 8) {
        std::memcpy(point, record, sizeof(point));
    }
    Log("SKETCH_Ioctl", Text(port), Text(command), Text(point[0]), Text(point[1]), Text(length));
    // The drawer's own answer is returned unchanged, not folded to 1 or 0, and a bad port gives
    // -1.
    return port > 0 ? D().Ioctl(port, command, record, length) : -1;
}

int SKETCH_SetTranslateCallback(int port, SketchlayApi::TranslateCallback callback, void* user) {
    Log("SKETCH_SetTranslateCallback", Text(port), Text(reinterpret_cast<const void*>(callback)));
    return port > 0 && D().SetTranslateCallback(port, callback, user) ? 1 : 0;
}

int SKETCH_SetDrawExtraCallback(int port, SketchlayApi::DrawExtraCallback callback, void* user) {
    Log("SKETCH_SetDrawExtraCallback", Text(port), Text(reinterpret_cast<const void*>(callback)));
    return port > 0 && D().SetDrawExtraCallback(port, callback, user) ? 1 : 0;
}

int SKETCH_SetTrackEx2Config(int port, int a, int b, int c, int d) {
    Log("SKETCH_SetTrackEx2Config", Text(port), Text(a), Text(b), Text(c), Text(d));
    // The four values are only logged, so the call log is where a test can check them.
    return port > 0 ? 1 : 0;
}

int SKETCH_SetTrackEX2Sharp(int port, int sharp) {
    Log("SKETCH_SetTrackEX2Sharp", Text(port), Text(sharp));
    return port > 0 ? 1 : 0;
}

int SKETCH_SetLifeCount(int port, int kind, int frames) {
    Log("SKETCH_SetLifeCount", Text(port), Text(kind), Text(frames));
    return port > 0 ? 1 : 0;
}

int SKETCH_SetTrackObjectColor(int port, int kind, int objectId, int colour, int a, int b) {
    Log("SKETCH_SetTrackObjectColor", Text(port), Text(kind), Text(objectId), Hex(colour), Text(a), Text(b));
    return port > 0 ? 1 : 0;
}

// The track settings (kind 14) and text settings (kind 3) are logged with their fields.
int SKETCH_IVSGeneralConfig(int port, int kind, void* record, int length) {
    // Stays "null" for other kinds and for records shorter than their struct, so null in the log
    // does not prove a null pointer.
    std::string fields = "null";
    // sizeof is unsigned; without the cast a negative length would turn into a huge number and
    // pass this test.
    if (kind == 14 && record != nullptr && length >= static_cast<int>(sizeof(SketchlayApi::IvsTrackConfig))) {
        SketchlayApi::IvsTrackConfig c;
        std::memcpy(&c, record, sizeof(c));
        fields = "{cmd " + Text(c.command) + " id " + Text(c.objectId) + " kind " + Text(c.objectKind) + " shape " +
                 Text(c.shape) + " plain " + Text(c.plainFlag) + " stop " + Text(c.stopFlag) + " mask " +
                 Text(c.mask) + " colour " + Hex(c.colour) + " v32 " + Text(c.value32) + " v36 " +
                 Text(c.value36) + " tailOff " + Text(c.boxTailOff) + "}";
    } else if (kind == 3 && record != nullptr && length >= static_cast<int>(sizeof(SketchlayApi::IvsTextConfig))) {
        SketchlayApi::IvsTextConfig c;
        std::memcpy(&c, record, sizeof(c));
        // Text reads up to a zero byte, so the copy is ended by force. A name filling all 168
        // bytes loses its last one in the log; the caller's record is unchanged.
        c.ruleName[sizeof(c.ruleName) - 1] = '\0';
        fields = "{sel " + Text(c.selection) + " type " + Text(c.ruleType) + " name " + Text(c.ruleName) + " sub " +
                 Text(c.subKind) + " special " + Text(c.specialRules) + " byType " + Text(c.byType) + " flags " +
                 Text(c.flags) + " colour " + Hex(c.colour) + " size " + Text(c.textSize) + " pos " +
                 Text(c.posFlag) + "," + Text(c.refPos) + "," + Text(c.absX) + "," + Text(c.absY) + "}";
    }
    Log("SKETCH_IVSGeneralConfig", Text(port), Text(kind), fields, Text(length));
    return port > 0 && record != nullptr ? 1 : 0;
}

int SKETCH_InputRuleDataEx(int port, int kind, void* block, int value) {
    // The count is read for the log before the port is checked, so a block that is not null must
    // be an IvsRuleList even when the call is refused.
    const auto* list = static_cast<const SketchlayApi::IvsRuleList*>(block);
    Log("SKETCH_InputRuleDataEx", Text(port), Text(kind), list == nullptr ? "null" : Text(list->count),
        Text(value));
    return port > 0 && D().InputRules(port, list) ? 1 : 0;
}

int SKETCH_InputAlarmDataEx(int port, int kind, void* block, int length) {
    int32_t count = 0;
    if (block != nullptr) {
        std::memcpy(&count, block, 4);
    }
    Log("SKETCH_InputAlarmDataEx", Text(port), Text(kind), Text(count), Text(length));
    return port > 0 && D().InputAlarms(port, block, length) ? 1 : 0;
}

int SKETCH_InputTrackData(int port, int kind, char* buffer, int lengthA, int lengthB) {
    Log("SKETCH_InputTrackData", Text(port), Text(kind), buffer == nullptr ? "null" : "data", Text(lengthA),
        Text(lengthB));
    // The type is fixed at 6, whose boxes use the 0..1023 range; kind and lengthB are only logged.
    return port > 0 && D().InputTracks(port, 6, buffer, lengthA) ? 1 : 0;
}

int SKETCH_InputTrackDataEx2(int port, int type, char* buffer, int lengthA, int lengthB) {
    Log("SKETCH_InputTrackDataEx2", Text(port), Text(type), buffer == nullptr ? "null" : "data", Text(lengthA),
        Text(lengthB));
    if (port <= 0) {
        return 0;
    }
    // Only type 7 reaches the drawer. Other types are accepted with 1, which is why the port is
    // checked separately above.
    return type == 7 ? (D().InputTracks(port, 7, buffer, lengthA) ? 1 : 0) : 1;
}

int SKETCH_InputMoveCheckData(int port, int kind, char* buffer, int lengthA, int lengthB) {
    Log("SKETCH_InputMoveCheckData", Text(port), Text(kind), buffer == nullptr ? "null" : "data", Text(lengthA),
        Text(lengthB));
    return port > 0 ? 1 : 0;
}

int SKETCH_InputJsonData(int port, const char* text, int length, int value) {
    Log("SKETCH_InputJsonData", Text(port), Text(length), Text(value));
    // The drawer is told only that a text came for the port; the text itself is neither passed on
    // nor logged.
    return port > 0 && text != nullptr && D().InputJson(port) ? 1 : 0;
}

int SKETCH_Draw(int port, void* dc, void* window, int value) {
    Log("SKETCH_Draw", Text(port), Text(static_cast<const void*>(dc)), Text(static_cast<const void*>(window)),
        Text(value));
    return port > 0 && D().Draw(port, dc) ? 1 : 0;
}

int SKETCH_ClearRulesetupData(int port, int kind) {
    Log("SKETCH_ClearRulesetupData", Text(port), Text(kind));
    return port > 0 ? 1 : 0;
}

int SKETCH_ExtraEllipse(int port, const int* rect, int colour) {
    Log("SKETCH_ExtraEllipse", Text(port), Region(rect), Hex(colour));
    // The drawer is called before the arguments are judged, so it also receives a bad port or a
    // null rect. The answer reflects the arguments, not whether anything was drawn.
    D().ExtraEllipse(port, rect, colour);
    return port > 0 && rect != nullptr ? 1 : 0;
}

int SKETCH_ExtraRectangle(int port, const int* rect, int colour, int width) {
    Log("SKETCH_ExtraRectangle", Text(port), Region(rect), Hex(colour), Text(width));
    D().ExtraRectangle(port, rect, colour, width);
    return port > 0 && rect != nullptr ? 1 : 0;
}

int SKETCH_ExtraPolyLine(int port, const int* points, int count, int colour, int width) {
    std::string list = "[";
    // Points lie as x,y pairs, so point i is at 2i and 2i + 1: the ints 1,2,3,4 with count 2 are
    // logged as [(1,2) (3,4)]. Null points or a count of 0 give [].
    for (int i = 0; points != nullptr && i < count; ++i) {
        list += std::string(i == 0 ? "(" : " (") + Text(points[2 * i]) + "," + Text(points[2 * i + 1]) + ")";
    }
    Log("SKETCH_ExtraPolyLine", Text(port), list + "]", Text(count), Hex(colour), Text(width));
    D().ExtraPolyLine(port, points, count, colour, width);
    return port > 0 && points != nullptr ? 1 : 0;
}

int SKETCH_ExtraText(int port, const char* text, const int* position, int colour, int size, int a, int b, int c) {
    Log("SKETCH_ExtraText", Text(port), Text(text), Region(position), Hex(colour), Text(size), Text(a), Text(b),
        Text(c));
    D().ExtraText(port, text, position, colour, size);
    return port > 0 && text != nullptr && position != nullptr ? 1 : 0;
}

int SKETCH_Sim_GetOverlayState(int port, SketchlaySim::OverlayState* state) {
    return state != nullptr && D().GetOverlayState(port, *state) ? 1 : 0;
}

int SKETCH_Sim_QueueExtraBuffer(int port, int type, const void* buffer, int length) {
    return D().QueueExtraBuffer(port, type, buffer, length) ? 1 : 0;
}

int SKETCH_Sim_Reset() {
    D().Reset();
    return 1;
}

int SKETCH_Sim_GetCallLog(char* buffer, int size) {
    // Working on a local copy keeps the copied bytes and the returned length in agreement.
    const std::string text = D().CallLogText();
    if (buffer != nullptr && size > 0) {
        // One byte is kept for the ending zero: a log of 8 bytes and a size of 5 copy 4 bytes and
        // still answer 8. The size > 0 test keeps size - 1 from going negative before the cast.
        const size_t copied = std::min(text.size(), static_cast<size_t>(size - 1));
        std::memcpy(buffer, text.data(), copied);
        buffer[copied] = '\0';
    }
    // A caller can pass a null buffer first to learn the length, then allocate one byte more.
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
    // A null rule answers -1, the same as a rule never named, so 0 is left to mean a flag that was
    // turned off.
    return rule == nullptr ? -1 : D().RuleTrackAlarm(port, rule);
}

int SKETCH_Sim_PlayTargets(int port, const char* script) {
    if (port <= 0 || script == nullptr) {
        return -1;
    }
    return D().PlayTargets(port, script);
}

int SKETCH_Sim_WaitTargets(int port, int timeoutMs) {
    // Steps are reported on the drawer's own thread, so waiting here from inside a track callback
    // would hold up the very steps being waited for.
    return D().WaitTargets(port, timeoutMs) ? 1 : 0;
}

}  // extern "C"
