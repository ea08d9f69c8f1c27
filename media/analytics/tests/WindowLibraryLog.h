#pragma once
// The window library stand-in's call log, as the analytics tests read it: one line per call.
#include <string>
#include <vector>

#include "framework/ComponentContext.h"
#include "sdkshelf/panekit/PanekitApi.h"

namespace AnalyticsTesting {

// Empties the log; false when the library does not offer it.
inline bool ClearWindowLibraryLog(ComponentContext& context) {
    auto clear = reinterpret_cast<Panekit::Fn::TestClearCallLog>(
        context.ResolveFunction(Panekit::kModule, "PanekitTest_ClearCallLog"));
    if (clear == nullptr) {
        return false;
    }
    clear();
    return true;
}

// The calls `log` gives whose text starts with `prefix`, oldest first.
inline std::vector<std::string> CallLogLines(Panekit::Fn::TestCallLog log, const std::string& prefix) {
    std::vector<std::string> lines;
    if (log == nullptr) {
        return lines;
    }
    std::string text(static_cast<std::size_t>(log(nullptr, 0)), '\0');
    text.resize(static_cast<std::size_t>(log(text.data(), static_cast<int>(text.size()))));
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end - at);
        if (line.rfind(prefix, 0) == 0) {
            lines.push_back(line);
        }
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

// The logged calls of the library `context` resolves whose text starts with `prefix`.
inline std::vector<std::string> WindowLibraryCalls(ComponentContext& context, const std::string& prefix) {
    return CallLogLines(reinterpret_cast<Panekit::Fn::TestCallLog>(
                            context.ResolveFunction(Panekit::kModule, "PanekitTest_CallLog")),
                        prefix);
}

}  // namespace AnalyticsTesting
