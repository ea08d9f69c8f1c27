#pragma once
// How the library lays a split picture out in a window: a full view (the whole picture, reduced)
// and the sub-views, each a part of the picture given by the latest update record, or the two
// strips of a panorama. Modes 0 and 3 show the picture as it is.
#include <vector>

#include "platform/Raster.h"
#include "sdkshelf/streamformat/Picture.h"

namespace Reelcast {

// The largest update record: six sub-views of four ints.
constexpr int kMaxSplitRecord = 24;

// Ints an update record of the mode holds (0 for the modes without one).
int SplitRecordLength(int mode);
// True for the modes that lay the picture out in parts.
bool IsSplitLayout(int mode);

// Draws the picture into the raster as the mode lays it out; parts without a valid source stay black.
void RenderSplit(const Streamformat::Picture& picture, int mode, const std::vector<int>& record,
                 platform::Raster& raster);

}  // namespace Reelcast
