#pragma once
// A horizontal progress bar over the video ("Progress"): its frame between two corners, filled by
// the percentage that the show name gives (kept while the name is empty). It takes no mouse input.
#include <atomic>

#include "rules/shapes/CRulepen.h"

namespace Rulepen {

class CProgressShap : public CRulepen {
  public:
    using CRulepen::CRulepen;

    // {"Progress": [[x1, y1], [x2, y2]]} on the grid.
    bool Init(const char* markedName, const char* data, const char* param) override;
    bool Draw(int node, long ignored, HDC dc) override;

    int Progress() const { return progress_.load(); }

  private:
    int Load(const char* data);

    // Only the draw thread changes it.
    std::atomic<int> progress_{0};
};

}  // namespace Rulepen
