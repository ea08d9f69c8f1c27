/*
 * Turns a request's JSON text into its params value, and a method's result into the styled reply
 * text. The WriteMethodReply overloads turn plain results into JSON text and let StyledReply put
 * the id and the fixed layout around it. Arrays, objects and texts with an inner NUL are wrapped
 * in a Json::Value and go through WriteStyledJson instead, so a change of layout on one path has
 * to be matched on the other.
 */
#include "framework/CComMethod.h"

#include <cstring>

#include "framework/JsonText.h"

// The styled writer is the reply format every page agrees on; jsoncpp marks its text helpers
// deprecated together with it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace Foundation {

namespace {

// {"id": id, "result": <value text>} as the styled writer lays out an object of two plain members.
std::string StyledReply(int id, const std::string& valueText) {
    // The value text goes in as it stands, so callers must pass finished JSON, with strings
    // already quoted and escaped.
    std::string reply;
    reply.reserve(32 + valueText.size());
    reply += "{\n   \"id\" : ";
    reply += Json::valueToString(static_cast<Json::LargestInt>(id));
    reply += ",\n   \"result\" : ";
    reply += valueText;
    reply += "\n}\n";
    return reply;
}

// A text the direct writer quotes as the styled writer does: one without an inner NUL.
bool QuotesDirectly(const char* text, size_t length) {
    // The quoting helper is given only a pointer, so it would end the text at the first NUL and
    // lose the rest.
    return std::memchr(text, '\0', length) == nullptr;
}

}  // namespace

// A request that parses but is no object, or has no params, still gives true with params set to
// null; only a failed parse gives false.
bool ExtractParams(const char* text, Json::Value& params) {
    Json::Value root;
    if (!ParseJson(text, root)) {
        params = Json::Value();
        return false;
    }
    const Json::Value* found = root.isObject() ? root.find("params", "params" + 6) : nullptr;
    // Moved out instead of copied, since root is a local that ends with this call.
    params = found != nullptr ? std::move(*const_cast<Json::Value*>(found)) : Json::Value();
    return true;
}

std::string WriteMethodReply(int id, const Json::Value& result) {
    switch (result.type()) {
        case Json::nullValue:
            return WriteMethodReply(id);
        case Json::intValue:
            return StyledReply(id, Json::valueToString(result.asLargestInt()));
        case Json::uintValue:
            return StyledReply(id, Json::valueToString(result.asLargestUInt()));
        case Json::realValue:
            return StyledReply(id, Json::valueToString(result.asDouble()));
        case Json::booleanValue:
            return WriteMethodReply(id, result.asBool());
        case Json::stringValue: {
            const char* begin = nullptr;
            const char* end = nullptr;
            if (result.getString(&begin, &end) && QuotesDirectly(begin, static_cast<size_t>(end - begin))) {
                return StyledReply(id, Json::valueToQuotedString(begin));
            }
            break;
        }
        default:
            break;
    }
    Json::Value reply(Json::objectValue);
    reply["id"] = id;
    reply["result"] = result;
    return WriteStyledJson(reply);
}

std::string WriteMethodReply(int id, bool result) {
    return StyledReply(id, result ? "true" : "false");
}

std::string WriteMethodReply(int id, int result) {
    return StyledReply(id, Json::valueToString(static_cast<Json::LargestInt>(result)));
}

std::string WriteMethodReply(int id, long result) {
    return StyledReply(id, Json::valueToString(static_cast<Json::LargestInt>(result)));
}

std::string WriteMethodReply(int id, long long result) {
    return StyledReply(id, Json::valueToString(static_cast<Json::LargestInt>(result)));
}

std::string WriteMethodReply(int id, unsigned int result) {
    return StyledReply(id, Json::valueToString(static_cast<Json::LargestUInt>(result)));
}

std::string WriteMethodReply(int id, double result) {
    return StyledReply(id, Json::valueToString(result));
}

// A null text is answered as the empty text.
std::string WriteMethodReply(int id, const char* result) {
    // Without this overload a text pointer would convert to bool, which C++ prefers to building a
    // std::string, and the reply would be true or false.
    return StyledReply(id, Json::valueToQuotedString(result != nullptr ? result : ""));
}

std::string WriteMethodReply(int id, const std::string& result) {
    if (QuotesDirectly(result.data(), result.size())) {
        return StyledReply(id, Json::valueToQuotedString(result.c_str()));
    }
    // The Json::Value keeps the whole length; its overload finds the same NUL and takes the
    // WriteStyledJson path, so the call does not come back here.
    return WriteMethodReply(id, Json::Value(result));
}

std::string WriteMethodReply(int id) {
    return StyledReply(id, "null");
}

}  // namespace Foundation

#pragma GCC diagnostic pop
