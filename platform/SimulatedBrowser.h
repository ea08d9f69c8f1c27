#pragma once

#include <string>
#include <vector>

#include "platform/Types.h"

namespace platform {

// The browser of the simulated desktop: without a real browser on this machine, windows of another
// program stand where the browser's would, for the bus to find. Their titles follow the tab name
// the page sets, as a real browser's title follows the page's document title.
class SimulatedBrowser {
  public:
    static constexpr const char* kTitleSuffix = " - Simulated browser";

    // Puts the described windows on the desktop (the JSON form of ForeignWindows; an empty text
    // means defaultDescription(), an empty array no browser at all). The number of windows made;
    // -1 with `error` set when the description is refused (nothing is made then).
    static int create(const std::string& description, bool titleFollowsTab, std::string* error = nullptr);
    // While following, sets the title of every top-level window create made to the tab name and
    // the suffix.
    static void followTabName(const std::string& tabName);
    // The live top-level windows create made, in Z order as they were made (top first).
    static std::vector<HWND> windows();
    // One Chrome window with its page and compositor children.
    static std::string defaultDescription();
};

}  // namespace platform
