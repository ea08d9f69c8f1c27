/*
 * Turns a page's text into a call, parsing it at once from 64 KiB on; a text that does not parse
 * is kept for the dispatcher.
 */
#include "bus/PageCall.h"

#include <utility>

#include "framework/JsonText.h"

PageCall PageCall::Text(std::string text) {
    PageCall call;
    // Counted before the move, which leaves the source text unspecified.
    call.bytes = text.size();
    call.text = std::move(text);
    return call;
}

PageCall PageCall::Read(std::string text) {
    PageCall call = Text(std::move(text));
    if (call.bytes < kParsedAheadBytes) {
        return call;
    }
    Json::Value root;
    if (Foundation::ParseJson(std::string_view(call.text), root)) {
        call.parsed = std::move(root);
        std::string().swap(call.text);  // the text's memory goes back now
    }
    return call;
}
