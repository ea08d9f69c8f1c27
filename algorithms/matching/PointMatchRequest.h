#pragma once
// The point-matching program's work: the request file ("config.txt") read, the point-matching
// library run once per sensor view and PTZ frame, the pairs written into "result.txt" beside the
// request, and the reply that names that file.
#include <json/json.h>

#include <string>

#include "algorithms/matching/ModuleTable.h"

namespace Matching {

constexpr const char* kResultFileName = "result.txt";
constexpr int kGridMaximum = 8191;

// The folder of a request path: everything before the later of its last "/" and "\" (the whole
// path when it has neither).
std::string RequestFolder(const std::string& requestPath);

// A coordinate of 0..d on the 0..8191 grid: min(8191, trunc(v * 8191 / d + 0.5)).
int GridCoordinate(float value, int extent);

// The reply: {"result", "dir", "name"}; {"result": false} when an "info" entry has no "params"
// array or "result.txt" cannot be written whole; null when the request file is unusable.
Json::Value ProcessRequestFile(const std::string& requestPath, ModuleTable& modules);

}  // namespace Matching
