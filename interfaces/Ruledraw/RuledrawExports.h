#pragma once
// The functions that the engine library exports, as its callers resolve them by name
// ("CreateRuledraw", "ReleaseRuledraw", "IVS_CLIENT_ParseData", "IVS_CLIENT_PacketData").
#include "interfaces/Ruledraw/IRuledrawInterface.h"

namespace RuledrawApi {
extern "C" {
// An engine for the window; null when the analysis library cannot be loaded or memory is exhausted.
using CreateRuledrawFn = IRuledrawInterface* (*)(IVideoWindow* window);
// Destroys an engine made by CreateRuledraw; the last one frees the analysis library.
using ReleaseRuledrawFn = void (*)(IRuledrawInterface* engine);
// The analysis library's two conversions, forwarded unchanged; 0 when it or the function is missing.
using ParseDataFn = int (*)(const char* command, const char* json, void* record, int recordSize, int* extra);
using PacketDataFn = int (*)(const char* command, const void* record, int recordSize, char* jsonOut,
                             int jsonOutSize);
}
}  // namespace RuledrawApi
