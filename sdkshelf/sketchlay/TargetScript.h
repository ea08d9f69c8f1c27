#pragma once
// The steps of a target script (SketchlaySim.h) read from its JSON text.
#include <string>
#include <vector>

#include "sdkshelf/sketchlay/SketchlayApi.h"

namespace Sketchlay {

struct TargetStep {
    int afterMs = 0;
    int event = SketchlayApi::kTargetAppear;
    int objectId = 0;
    int subId = 0;
    int objectClass = 0;
    bool hasBox = false;
    SketchlayApi::TrackBox box{};
    bool boxValid = false;
};

struct TargetScript {
    std::vector<TargetStep> steps;
    bool repeat = false;
};

// False for a text that is not a script; the steps read so far are then dropped.
bool ParseTargetScript(const std::string& text, TargetScript& script);

}  // namespace Sketchlay
