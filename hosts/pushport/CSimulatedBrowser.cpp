/*
 * Puts windows on the simulated desktop from a JSON description and later retitles them when the
 * page's tab name changes. Create finds its own windows by comparing the desktop before and after
 * loading, and stores them in one process-wide state that FollowTabName and Windows read under the
 * same lock. Until Create has succeeded the list is empty, so a tab name changes nothing.
 */
#include "hosts/pushport/CSimulatedBrowser.h"

#include <json/json.h>

#include <algorithm>
#include <mutex>

#include "bus/SimulatedBrowserLink.h"
#include "framework/ComponentContext.h"
#include "platform/ForeignWindows.h"
#include "platform/WindowTypes.h"
#include "platform/Windows.h"

namespace {

struct Made {
    std::mutex lock;
    std::vector<HWND> windows;
    bool follow = true;
};

Made& MadeWindows() {
    static Made made;
    return made;
}

std::vector<HWND> TopLevelWindows() {
    return platform::Windows::children(platform::Windows::desktop());
}

}  // namespace

std::string CSimulatedBrowser::DefaultDescription() {
    // The suffix is spliced into the JSON string unescaped, so it must not contain a quote or a
    // backslash. The title becomes "New Tab - Simulated browser".
    return R"({"windows": [{"class": "Chrome_WidgetWin_1", "title": "New Tab)" + std::string(kTitleSuffix) +
           R"(", "process": "chrome", "rect": [0, 0, 1280, 800], "children": [
        {"class": "Chrome_RenderWidgetHostHWND", "title": "", "rect": [0, 80, 1280, 800]},
        {"class": "Intermediate D3D Window", "title": "", "rect": [0, 80, 1280, 800]}]}]})";
}

int CSimulatedBrowser::Create(const Foundation::CSettings& settings, std::string* error) {
    // Only a null value selects the default; an empty list is not null and is passed on as
    // described.
    const Json::Value& described = settings.Get(kWindowsKey);
    std::string text = DefaultDescription();
    if (!described.isNull()) {
        Json::StreamWriterBuilder writer;
        text = Json::writeString(writer, described);
    }
    // Taken before loading, because loadJson returns a number and not the handles.
    std::vector<HWND> before = TopLevelWindows();
    int made = platform::ForeignWindows::loadJson(text, error);
    // A refused description leaves the remembered windows and the follow setting as they were.
    if (made < 0) {
        return made;
    }
    Made& state = MadeWindows();
    std::lock_guard<std::mutex> guard(state.lock);
    state.follow = settings.GetBool(kFollowKey, true);
    for (HWND window : TopLevelWindows()) {
        if (std::find(before.begin(), before.end(), window) == before.end()) {
            // Appended, so a second successful Create adds to the windows of the first, while the
            // follow setting is replaced.
            state.windows.push_back(window);
        }
    }
    return made;
}

void CSimulatedBrowser::FollowTabName(const char* tabName) {
    Made& state = MadeWindows();
    std::lock_guard<std::mutex> guard(state.lock);
    // A null name leaves the titles alone; an empty one is a name and leaves just the suffix as
    // title.
    if (!state.follow || tabName == nullptr) {
        return;
    }
    for (HWND window : state.windows) {
        platform::Windows::setTitle(window, std::string(tabName) + kTitleSuffix);
    }
}

std::vector<HWND> CSimulatedBrowser::Windows() {
    Made& state = MadeWindows();
    std::lock_guard<std::mutex> guard(state.lock);
    return state.windows;
}

// Found by the bus through the name SimulatedBrowserLink::kExportName.
PP_EXPORT void SimulatedBrowserTabName(const char* tabName) {
    CSimulatedBrowser::FollowTabName(tabName);
}
