#include "framework/JsonText.h"
#include "platform/StaticTls.h"

#include <memory>

// The styled and fast writers are the formats every page and component agrees on; jsoncpp marks
// them deprecated in favour of the builder, which writes a different layout.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace Foundation {

namespace {

// Settings of the classic reader (comments allowed, no strict root, trailing text ignored) with a
// depth limit, so a deeply nested page text cannot exhaust the stack.
std::unique_ptr<Json::CharReader> MakeReader() {
    Json::CharReaderBuilder builder;
    builder["collectComments"] = false;
    builder["allowComments"] = true;
    builder["allowTrailingCommas"] = false;
    builder["strictRoot"] = false;
    builder["allowDroppedNullPlaceholders"] = false;
    builder["allowNumericKeys"] = false;
    builder["allowSingleQuotes"] = false;
    builder["stackLimit"] = kJsonStackLimit;
    builder["failIfExtra"] = false;
    builder["rejectDupKeys"] = false;
    builder["allowSpecialFloats"] = false;
    builder["skipBom"] = true;
    return std::unique_ptr<Json::CharReader>(builder.newCharReader());
}

// A reader keeps parse state, so each thread has its own.
Json::CharReader& ThreadReader() {
    PP_THREAD_LOCAL std::unique_ptr<Json::CharReader> reader = MakeReader();
    return *reader;
}

}  // namespace

bool ParseJson(std::string_view text, Json::Value& root) {
    root = Json::Value();
    try {
        Json::String errors;
        const char* begin = text.data();
        if (!ThreadReader().parse(begin, begin + text.size(), &root, &errors)) {
            root = Json::Value();
            return false;
        }
        return true;
    } catch (const Json::Exception&) {
    } catch (const std::exception&) {
    }
    root = Json::Value();
    return false;
}

bool ParseJson(const char* text, Json::Value& root) {
    if (text == nullptr) {
        root = Json::Value();
        return false;
    }
    return ParseJson(std::string_view(text), root);
}

std::string WriteStyledJson(const Json::Value& value) {
    try {
        Json::StyledWriter writer;
        return writer.write(value);
    } catch (const Json::Exception&) {
    } catch (const std::exception&) {
    }
    return std::string();
}

std::string WriteFastJson(const Json::Value& value) {
    try {
        Json::FastWriter writer;
        return writer.write(value);
    } catch (const Json::Exception&) {
    } catch (const std::exception&) {
    }
    return std::string();
}

}  // namespace Foundation

#pragma GCC diagnostic pop
