#pragma once
// The device carrier of the radar tests: answers each JSON-RPC request with the next scripted reply,
// cut at the caller's limit as the real carrier cuts it, and keeps the requests.
#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <utility>
#include <vector>

namespace RadarTesting {

class ScriptedCarrier {
  public:
    bool TransmitInfoOf(int device, const char* request, char* reply, int limit, int) {
        requests.emplace_back(device, request);
        if (replies.empty()) {
            return false;
        }
        const std::string text = replies.front();
        replies.pop_front();
        std::memcpy(reply, text.data(), std::min(text.size(), static_cast<size_t>(limit)));
        return true;
    }
    std::vector<std::pair<int, std::string>> requests;
    std::deque<std::string> replies;
};

}  // namespace RadarTesting
