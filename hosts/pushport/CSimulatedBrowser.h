#pragma once
// CSimulatedBrowser: without a real browser on this desktop, the launcher puts browser windows of
// another program there for the bus to find, as the settings describe them ("browserWindows", in the
// JSON form of platform::ForeignWindows); absent, one Chrome window with its page and compositor
// children. Their titles follow the tab name the page sets, as a real browser's title follows the
// page's document title ("browserTitleFollowsTab", default true).
#include <string>
#include <vector>

#include "framework/Settings.h"
#include "platform/Types.h"

class CSimulatedBrowser {
  public:
    static constexpr const char* kWindowsKey = "browserWindows";
    static constexpr const char* kFollowKey = "browserTitleFollowsTab";
    static constexpr const char* kTitleSuffix = " - Simulated browser";

    // The windows made; -1 with `error` set when the description is refused.
    static int Create(const Foundation::CSettings& settings, std::string* error = nullptr);
    // Sets the title of every window Create made to the tab name and the suffix.
    static void FollowTabName(const char* tabName);
    // The top-level windows Create made.
    static std::vector<HWND> Windows();
    // The description used when the settings have none.
    static std::string DefaultDescription();
};
