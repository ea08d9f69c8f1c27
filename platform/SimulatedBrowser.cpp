/*
 * Makes windows through ForeignWindows and remembers the top-level ones in a process-wide record.
 * create finds them by comparing the desktop's children before and after the load. followTabName
 * then retitles the remembered windows, unless the last successful create turned following off.
 */
#include "platform/SimulatedBrowser.h"

#include <algorithm>
#include <mutex>

#include "platform/ForeignWindows.h"
#include "platform/Windows.h"

namespace platform {
namespace {

struct MadeWindows {
    std::mutex lock;
    std::vector<HWND> windows;
    bool follow = true;
};

MadeWindows& madeWindows() {
    static MadeWindows made;
    return made;
}

// Handles stay in the record after their windows are destroyed, so create and windows() filter
// them here.
std::vector<HWND> liveWindows(const std::vector<HWND>& windows) {
    std::vector<HWND> live;
    std::copy_if(windows.begin(), windows.end(), std::back_inserter(live),
                 [](HWND window) { return Windows::isWindow(window); });
    return live;
}

}  // namespace

std::string SimulatedBrowser::defaultDescription() {
    // The raw string breaks off inside the title, which becomes "New Tab - Simulated browser"; the
    // std::string makes the + a concatenation, as two character pointers cannot be added.
    return R"({"windows": [{"class": "Chrome_WidgetWin_1", "title": "New Tab)" + std::string(kTitleSuffix) +
           R"(", "process": "chrome", "rect": [0, 0, 1280, 800], "children": [
        {"class": "Chrome_RenderWidgetHostHWND", "title": "", "rect": [0, 80, 1280, 800]},
        {"class": "Intermediate D3D Window", "title": "", "rect": [0, 80, 1280, 800]}]}]})";
}

int SimulatedBrowser::create(const std::string& description, bool titleFollowsTab, std::string* error) {
    const std::vector<HWND> before = Windows::children(Windows::desktop());
    const int made =
        ForeignWindows::loadJson(description.empty() ? defaultDescription() : description, error);
    // Returns before the record is touched, so a refused description leaves the earlier windows
    // and the follow setting as they were.
    if (made < 0) {
        return made;
    }
    MadeWindows& state = madeWindows();
    std::lock_guard<std::mutex> guard(state.lock);
    state.follow = titleFollowsTab;
    // Windows of earlier calls that still live are kept; the new ones are added behind them.
    state.windows = liveWindows(state.windows);
    for (HWND window : Windows::children(Windows::desktop())) {
        if (std::find(before.begin(), before.end(), window) == before.end()) {
            state.windows.push_back(window);
        }
    }
    return made;
}

void SimulatedBrowser::followTabName(const std::string& tabName) {
    MadeWindows& state = madeWindows();
    std::lock_guard<std::mutex> guard(state.lock);
    if (!state.follow) {
        return;
    }
    for (HWND window : state.windows) {
        Windows::setTitle(window, tabName + kTitleSuffix);
    }
}

std::vector<HWND> SimulatedBrowser::windows() {
    MadeWindows& state = madeWindows();
    std::lock_guard<std::mutex> guard(state.lock);
    return liveWindows(state.windows);
}

}  // namespace platform
