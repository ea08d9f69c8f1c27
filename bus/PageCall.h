#pragma once
// One page call on its way to the component thread: its text, or a large call's text already parsed
// by the thread that read it, so that the component thread does not spend a parse whose size the page
// chose. `bytes` is the text's size either way, as the page's budget counts it.
#include <json/json.h>

#include <cstddef>
#include <optional>
#include <string>

struct PageCall {
    // From this size on a call is parsed ahead; a smaller one's parse is a few microseconds.
    static constexpr std::size_t kParsedAheadBytes = 64 * 1024;

    std::string text;                  // empty once parsed
    std::optional<Json::Value> parsed;
    std::size_t bytes = 0;

    // The call as read: parsed ahead when it is large and parses; otherwise its text, which the
    // dispatcher reads (and refuses) as it always does.
    static PageCall Read(std::string text);
    static PageCall Text(std::string text);
};
