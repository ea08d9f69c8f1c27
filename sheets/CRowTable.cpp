/*
 * Turns JSON text into a header list and a sequence of text records. Parse keeps the parsed
 * document and a read position, and NextRow walks that document on demand, so a record is built
 * only when it is asked for. Record slots follow the order of the headers, whatever the order of
 * the members in a row. A failed Parse leaves the object with no headers and no rows to give.
 */
#include "sheets/CRowTable.h"

#include <cinttypes>
#include <cstdio>

namespace Sheetio {

namespace {

bool HeaderText(const Json::Value& value, std::string& text) {
    if (value.isString()) {
        text = value.asString();
        return true;
    }
    if (value.isNull()) {
        text.clear();
        return true;
    }
    if (value.isBool()) {
        text = value.asBool() ? "true" : "false";
        return true;
    }
    return false;
}

// Reals are fixed to two decimals, so 2.5 gives "2.50" and 2.0 gives "2.00". Booleans, nulls,
// arrays and objects give "", which NextRow treats as no value.
std::string SlotText(const Json::Value& value) {
    char text[64];
    switch (value.type()) {
        case Json::intValue:
            std::snprintf(text, sizeof(text), "%" PRId64, static_cast<std::int64_t>(value.asLargestInt()));
            return text;
        case Json::uintValue:
            std::snprintf(text, sizeof(text), "%" PRIu64, static_cast<std::uint64_t>(value.asLargestUInt()));
            return text;
        case Json::realValue:
            std::snprintf(text, sizeof(text), "%.2f", value.asDouble());
            return text;
        case Json::stringValue:
            return value.asString();
        default:
            return "";
    }
}

}  // namespace

bool ParseJson(const std::string& text, Json::Value& root) {
    try {
        Json::Reader reader;
        return reader.parse(text, root);
    } catch (const std::exception&) {
        return false;
    }
}

bool CRowTable::Check(const std::string& text) {
    Json::Value root;
    return ParseJson(text, root) && root.isObject() && root.isMember("RowHeader") &&
           !root["RowHeader"].isNull();
}

bool CRowTable::Parse(const std::string& text) {
    parsed_ = false;
    headers_.clear();
    rowCount_ = 0;
    next_ = 0;
    note_.clear();
    if (!ParseJson(text, root_) || !root_.isObject()) {
        return false;
    }
    const Json::Value& header = root_["RowHeader"];
    if (!header.isArray()) {
        return false;
    }
    // Headers are gathered aside and moved in only after the rows are checked too, so a refused
    // text leaves headers_ empty.
    std::vector<std::string> headers;
    for (const Json::Value& element : header) {
        std::string name;
        if (!HeaderText(element, name)) {
            return false;
        }
        headers.push_back(std::move(name));
    }
    const Json::Value& rows = root_["RowInfomation"];
    if (!rows.isArray()) {
        return false;
    }
    headers_ = std::move(headers);
    rowCount_ = rows.size();
    if (root_["Note"].isString()) {
        note_ = root_["Note"].asString();
    }
    parsed_ = true;
    return true;
}

std::optional<RowRecord> CRowTable::NextRow() {
    if (!parsed_ || headers_.empty()) {
        return std::nullopt;
    }
    const Json::Value& rows = root_["RowInfomation"];
    if (next_ >= rows.size() || rows[next_].isNull()) {
        // A null row ends the pass just as the real end does: for rows r0, null, r2 the calls give
        // r0, nothing, then r0 again.
        next_ = 0;
        return std::nullopt;
    }
    const Json::Value& row = rows[next_];
    RowRecord record(headers_.size());
    // A row that is no object still yields a record, with its slots left empty.
    for (std::size_t i = 0; i < headers_.size() && row.isObject(); ++i) {
        const Json::Value* value = row.find(headers_[i].data(), headers_[i].data() + headers_[i].size());
        if (value == nullptr) {
            continue;
        }
        std::string text = SlotText(*value);
        if (!text.empty()) {
            record[i] = std::move(text);
        }
    }
    ++next_;
    return record;
}

}  // namespace Sheetio
