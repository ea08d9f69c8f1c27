#pragma once
// One free-hand stroke over a video window: the pen it began with and its points in window pixels.
#include <deque>

#include "media/core/RectHelpers.h"
#include "sdkshelf/panekit/PanekitApi.h"

namespace Avcore {

struct LabelStroke {
    Panekit::wpColor color;
    int thickness;
    std::deque<wpPoint> points;
};

}  // namespace Avcore
