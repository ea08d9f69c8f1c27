#pragma once
// One simulated HID device as the devices file describes it.
#include <json/json.h>

#include <cstdint>
#include <string>

namespace platform::hid {

struct DeviceDescription {
    std::string path;
    std::string product;
    std::uint16_t usagePage = 0;
    std::uint16_t usage = 0;
    std::uint16_t inputReportLength = 0;
    std::uint16_t outputReportLength = 0;
    std::uint16_t featureReportLength = 0;
    // "cardReader": the reader is simulated; anything else: reports only come from QueueInputReport.
    std::string kind;
    // The file whose hex text is the card on the reader (empty or missing file: none).
    std::string cardFile;
    // Knobs: the reader answers nothing and writes never complete; replies carry a wrong checksum;
    // the pieces after the first of a reply come 50 ms later; the device is gone (reads and writes
    // fail with kErrorDeviceNotConnected, it is not enumerated); writes fail.
    bool silent = false;
    bool badChecksum = false;
    bool splitReplies = false;
    bool unplugged = false;
    bool failWrites = false;

    bool IsCardReader() const { return kind == "cardReader"; }

    // Reads one entry; a relative card file is taken from `folder`. False with a reason for an
    // entry without a path or with out-of-range numbers.
    static bool FromJson(const Json::Value& entry, const std::string& folder, DeviceDescription* device,
                         std::string* error);
};

}  // namespace platform::hid
