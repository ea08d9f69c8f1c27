#pragma once
// A card reader simulated byte for byte behind a HID device. It takes the data bytes of each
// output report (bytes 1 to 8), assembles frames (0x48, 0x01, a big-endian length, command, data,
// an 8-bit sum), drops those whose sum is wrong, logs the beep command 0x89 and answers each read
// request 0x01 with the card that lies on it: a 0x81 frame with a new echo byte and the number,
// 0x8C when the host already holds that card (its request carries the echo byte the card was given),
// and a 0x81 frame with length 0 when no card lies there. The card is read from the device's card
// file at every request, so another process can present and remove cards.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/hid/DeviceDescription.h"

namespace platform::hid {

class SimulatedReader {
  public:
    // What the reader saw: "beep", "read request", "bad frame" or "unknown command", when (ms of
    // the steady clock) and the frame's bytes.
    struct Event {
        std::uint64_t atMs = 0;
        std::string what;
        std::vector<std::uint8_t> frame;
    };

    // The reply frames to the frames that the piece completes, in order.
    std::vector<std::vector<std::uint8_t>> Receive(const std::uint8_t* piece, std::size_t count,
                                                   const DeviceDescription& device);
    // The frame a reader sends when it is opened (status 0x80: ready).
    static std::vector<std::uint8_t> ReadyFrame();
    // Bytes of an unfinished frame are dropped (the host closed the device).
    void DropPartialFrame() { assembling_.clear(); }

    const std::vector<Event>& Events() const { return events_; }
    void ClearEvents() { events_.clear(); }

    // The 8-bit sum of `count` bytes.
    static std::uint8_t Checksum(const std::uint8_t* bytes, std::size_t count);
    // The card of a card file's text: pairs of hex digits, blanks ignored; empty for no card or text
    // that is no even run of hex digits.
    static std::vector<std::uint8_t> ParseCard(const std::string& text);

  private:
    void HandleFrame(const std::vector<std::uint8_t>& frame, const DeviceDescription& device,
                     std::vector<std::vector<std::uint8_t>>& replies);
    std::vector<std::uint8_t> AnswerReadRequest(std::uint8_t echo, const DeviceDescription& device);
    void Record(const char* what, const std::vector<std::uint8_t>& frame);

    std::vector<std::uint8_t> assembling_;
    std::vector<std::uint8_t> answeredCard_;
    std::uint8_t answeredEcho_ = 0;
    std::uint8_t lastEcho_ = 0;
    std::vector<Event> events_;
};

}  // namespace platform::hid
