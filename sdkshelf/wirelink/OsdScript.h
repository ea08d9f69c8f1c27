#pragma once
// The on-screen display a simulated camera channel carries in its live stream: its video frames
// report the entry's encoding (13 unless given) and each is followed by a frame of its texts, either
// as text records or, with "form": "items", as fixed-layout display items of 176056 bytes (sent once a
// second: they are large).
//
// devices.json, per device: "osd": [{"channel": 0, "encoding": 13, "form": "records" | "items",
//   "texts": [{"text": "line\nline", "x": 10, "y": 20, "size": 24, "align": 0, "shown": true}]}]
// x, y and size are video pixels; "align" 1 right-aligns; "shown" false (items only) clears bit 3.
#include <cstdint>
#include <vector>

#include <json/json.h>

#include "sdkshelf/streamformat/OsdRecords.h"

namespace Wirelink {

class OsdScript {
  public:
    static constexpr int kItemSize = 176056;
    static constexpr uint16_t kItemRecordType = 1;

    // False when the entry is not an object with a channel.
    bool Load(const Json::Value& entry);

    int Channel() const { return channel_; }
    int Encoding() const { return encoding_; }
    bool SendsItems() const { return items_; }
    // The record type and payload of the frame that follows a video frame.
    uint16_t RecordType() const { return items_ ? kItemRecordType : 13; }
    const std::vector<uint8_t>& Payload() const { return payload_; }

  private:
    std::vector<uint8_t> ItemsPayload() const;

    int channel_ = 0;
    int encoding_ = 13;
    bool items_ = false;
    std::vector<Streamformat::OsdText> texts_;
    std::vector<bool> shown_;
    std::vector<uint8_t> payload_;
};

}  // namespace Wirelink
