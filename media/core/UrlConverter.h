#pragma once
// The URL converter of device web requests: the page's customer text may carry, under
// "info"."URLConverter", an object that maps names of device web requests to the URLs this device
// wants instead, and the "SessionID" of its web cookie. The configuration-file requests and the CGI
// downloads read it through these helpers from the process-wide table (GetUrlConverterTable).
// Header-only, so the downloads' library reaches them without linking this folder.
#include <json/json.h>

#include <string>

#include "framework/JsonText.h"

namespace Avcore {

// Clears the table (when it is an object or array) and, when the text is JSON with a member "info"
// that has a member "URLConverter" holding an object or null, copies that member into the table.
// True when it was copied.
inline bool ParseUrlConverter(const char* text, Json::Value& table) {
    if (table.isObject() || table.isArray()) {
        table.clear();
    }
    Json::Value root;
    if (text == nullptr || !Foundation::ParseJson(text, root) || !root.isObject()) {
        return false;
    }
    const Json::Value& info = root["info"];
    if (!info.isObject() || !info.isMember("URLConverter")) {
        return false;
    }
    const Json::Value& converter = info["URLConverter"];
    if (!converter.isObject() && !converter.isNull()) {
        return false;
    }
    table = converter;
    return true;
}

// Replaces the session ID with the table's string member "SessionID"; false, the text unchanged,
// when there is none.
inline bool GetSessionId(const Json::Value& table, std::string& sessionId) {
    if (!table.isObject() || !table["SessionID"].isString()) {
        return false;
    }
    sessionId = table["SessionID"].asString();
    return true;
}

// A URL that names "RPC2_configFileImport" is replaced whole by the table's string member of that
// name; any other URL, or a table without it, leaves the URL unchanged.
inline void GetConfigImportUrl(const Json::Value& table, std::string& url) {
    static constexpr const char* kName = "RPC2_configFileImport";
    if (url.find(kName) == std::string::npos || !table.isObject() || !table[kName].isString()) {
        return;
    }
    url = table[kName].asString();
}

// True when the text can stand as a cookie value in a request header: printable ASCII without
// blank, double quote, comma, semicolon or backslash (RFC 6265). An empty text is one.
inline bool IsCookieValue(const std::string& text) {
    for (const char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7F || byte == '"' || byte == ',' || byte == ';' || byte == '\\') {
            return false;
        }
    }
    return true;
}

}  // namespace Avcore
