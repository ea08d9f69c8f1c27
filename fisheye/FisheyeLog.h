#pragma once
// The fisheye display's failure log: each line goes to the component log at level 3 (module
// "FishEye", source "FisheyeOpt") and the last ones stay readable for diagnostics and tests.
#include <string>
#include <vector>

namespace Fisheye {

void WriteFailure(const std::string& text, int line, const char* function);
// The texts of the latest failures, oldest first (at most 64).
std::vector<std::string> RecentFailures();
void ClearRecentFailures();

}  // namespace Fisheye
