#pragma once
// The microphone capture of the device SDK is one for the whole process (its start and stop name
// no talk), while every page's intercom opens talks of its own. The capture is counted here, once
// for the library: it starts with the first talk and stops when the last one ends.
#include "framework/ComponentContext.h"

namespace Devlink {

class SharedCapture {
  public:
    // Starts the capture for the first talk; false when it could not start (nothing is counted).
    static bool Acquire(const ComponentContext* context);
    // Ends one talk's share; the capture stops with the last.
    static void Release(const ComponentContext* context);
};

}  // namespace Devlink
