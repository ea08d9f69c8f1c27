#pragma once
// Runs without a real browser (the launcher's simulated browser windows, tests) need the simulated
// window's title to follow the page, as a real browser's title follows the page's document title.
// A program that draws such windows exports kExportName; the bus hands it every tab name the page
// sets. Without that export nothing happens.
#include <string>

class SimulatedBrowserLink {
  public:
    static constexpr const char* kExportName = "SimulatedBrowserTabName";
    using TabNameFn = void (*)(const char* tabName);

    static void TabNameChanged(const std::string& tabName);
};
