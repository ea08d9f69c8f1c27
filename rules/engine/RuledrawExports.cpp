// The engine library's exports, with plain names and default visibility.
#include "interfaces/Ruledraw/RuledrawExports.h"
#include "rules/engine/ScenekitBinding.h"

// Gives callers C-linkage entry points into the engine: creation and release go to CreateEngine
// and ReleaseEngine, and the two data conversions are passed on to functions looked up in
// Scenekit.so. A conversion needs a living engine, because that library is loaded with the first
// engine and freed with the last; without it the call returns 0. The constants at the end bind the
// exports to their function-pointer types, so a changed signature stops the build.
#define RULEDRAW_VISIBLE __attribute__((visibility("default")))

extern "C" {

RULEDRAW_VISIBLE IRuledrawInterface* CreateRuledraw(IVideoWindow* window) {
    return Ruledraw::CreateEngine(window);
}

RULEDRAW_VISIBLE void ReleaseRuledraw(IRuledrawInterface* engine) {
    Ruledraw::ReleaseEngine(engine);
}

RULEDRAW_VISIBLE int IVS_CLIENT_ParseData(const char* command, const char* json, void* record, int recordSize,
                                          int* extra) {
    return Ruledraw::ForwardParseData(command, json, record, recordSize, extra);
}

RULEDRAW_VISIBLE int IVS_CLIENT_PacketData(const char* command, const void* record, int recordSize,
                                           char* jsonOut, int jsonOutSize) {
    return Ruledraw::ForwardPacketData(command, record, recordSize, jsonOut, jsonOutSize);
}

}  // extern "C"

// Each export has the type its callers resolve it with.
namespace {
[[maybe_unused]] constexpr RuledrawApi::CreateRuledrawFn kCreate = &CreateRuledraw;
[[maybe_unused]] constexpr RuledrawApi::ReleaseRuledrawFn kRelease = &ReleaseRuledraw;
[[maybe_unused]] constexpr RuledrawApi::ParseDataFn kParse = &IVS_CLIENT_ParseData;
[[maybe_unused]] constexpr RuledrawApi::PacketDataFn kPacket = &IVS_CLIENT_PacketData;
}  // namespace
