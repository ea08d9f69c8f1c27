#pragma once
// The library's own state: the engines made and the analysis library "Scenekit.so", which lies in
// the engine library's own folder, is loaded with the first engine and freed with the last. Engines
// are made and released on their owners' threads, so that state is kept under a lock.
#include "interfaces/Ruledraw/IRuledrawInterface.h"

namespace Ruledraw {

IRuledrawInterface* CreateEngine(IVideoWindow* window);
void ReleaseEngine(IRuledrawInterface* engine);

// The analysis library's conversions, looked up by name at every call; 0 when the library or the
// function is missing.
int ForwardParseData(const char* command, const char* json, void* record, int recordSize, int* extra);
int ForwardPacketData(const char* command, const void* record, int recordSize, char* jsonOut,
                      int jsonOutSize);

}  // namespace Ruledraw
