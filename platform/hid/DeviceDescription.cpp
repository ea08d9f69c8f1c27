/*
 * Turns one JSON entry into a DeviceDescription, refusing the entry when its path or one of its
 * numbers is unusable. FromJson fills a local description through the small helpers and copies it
 * out last, so a refused entry leaves the caller's object as it was. Optional texts and flags of
 * the wrong type count as empty and false, without an error.
 */
#include "platform/hid/DeviceDescription.h"

#include <cstdlib>

namespace platform::hid {

namespace {

// A 16-bit number given as a JSON number or as a text such as "0xFF00".
bool ReadUnsigned16(const Json::Value& entry, const char* key, std::uint16_t* value, std::string* error) {
    const Json::Value& member = entry[key];
    // A missing or null key leaves the value alone, so the default of 0 in DeviceDescription
    // stands.
    if (member.isNull()) {
        return true;
    }
    long long number = -1;
    if (member.isIntegral()) {
        number = member.asLargestInt();
    } else if (member.isString()) {
        const std::string text = member.asString();
        char* end = nullptr;
        // Base 0 lets the prefix choose: "0xFF00" gives 65280, "010" gives 8. Text left over, as
        // in "12ab", is refused, and an overflowing number comes back clamped and fails the range
        // test.
        number = std::strtoll(text.c_str(), &end, 0);
        if (text.empty() || end == nullptr || *end != '\0') {
            number = -1;
        }
    }
    if (number < 0 || number > 0xFFFF) {
        *error = std::string("\"") + key + "\" is no number from 0 to 65535";
        return false;
    }
    *value = static_cast<std::uint16_t>(number);
    return true;
}

// Only a JSON true counts; 1 or "true" reads as false.
bool Flag(const Json::Value& entry, const char* key) {
    return entry[key].isBool() && entry[key].asBool();
}

std::string Text(const Json::Value& entry, const char* key) {
    return entry[key].isString() ? entry[key].asString() : std::string();
}

}  // namespace

bool DeviceDescription::FromJson(const Json::Value& entry, const std::string& folder,
                                 DeviceDescription* device, std::string* error) {
    if (!entry.isObject() || !entry["path"].isString() || entry["path"].asString().empty()) {
        *error = "a device needs a \"path\"";
        return false;
    }
    DeviceDescription d;
    d.path = entry["path"].asString();
    d.product = Text(entry, "product");
    d.kind = Text(entry, "kind");
    if (!ReadUnsigned16(entry, "usagePage", &d.usagePage, error) ||
        !ReadUnsigned16(entry, "usage", &d.usage, error) ||
        !ReadUnsigned16(entry, "inputReportLength", &d.inputReportLength, error) ||
        !ReadUnsigned16(entry, "outputReportLength", &d.outputReportLength, error) ||
        !ReadUnsigned16(entry, "featureReportLength", &d.featureReportLength, error)) {
        *error = d.path + ": " + *error;
        return false;
    }
    const std::string card = Text(entry, "cardFile");
    // With folder "/data", "a.hex" becomes "/data/a.hex"; an empty name stays empty and so still
    // means no card.
    d.cardFile = card.empty() || card[0] == '/' || folder.empty() ? card : folder + "/" + card;
    d.silent = Flag(entry, "silent");
    d.badChecksum = Flag(entry, "badChecksum");
    d.splitReplies = Flag(entry, "splitReplies");
    d.unplugged = Flag(entry, "unplugged");
    d.failWrites = Flag(entry, "failWrites");
    *device = d;
    return true;
}

}  // namespace platform::hid
