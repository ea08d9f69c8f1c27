/*
 * Turns the bytes a host writes into whole frames, and those frames into logged events and reply
 * frames. Receive gathers bytes across calls, checks length and sum, and passes each good frame to
 * HandleFrame, which lets AnswerReadRequest build the reply to a read request. Three things last
 * between calls: the unfinished frame, the card last handed out with its echo byte, and the event
 * log. Nothing here takes a lock, so calls on one reader must be serialised by its owner.
 */
#include "platform/hid/SimulatedReader.h"

#include <chrono>
#include <fstream>
#include <sstream>

namespace platform::hid {

namespace {

constexpr std::uint8_t kStart = 0x48;
constexpr std::size_t kHeaderBytes = 4;
// Header, command, one data byte and sum: 4 + 1 + 1 + 1. HandleFrame relies on this minimum when
// it reads frame[4] and frame[5].
constexpr std::size_t kShortestFrame = 7;
constexpr std::size_t kLongestFrame = 504;
// In bytes, so a card file may hold up to 64 hex digits.
constexpr std::size_t kLongestCard = 32;

std::uint64_t NowMs() {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

// A frame of the reader: header, status, data, sum.
std::vector<std::uint8_t> MakeFrame(std::uint8_t status, const std::vector<std::uint8_t>& data, bool badSum) {
    // The length counts the whole frame, header and sum included: one data byte gives 4 + 1 + 1 +
    // 1 = 7, sent as 0x00 0x07.
    const std::size_t length = kHeaderBytes + 1 + data.size() + 1;
    std::vector<std::uint8_t> frame{kStart, 0x01, static_cast<std::uint8_t>(length >> 8),
                                    static_cast<std::uint8_t>(length & 0xFF), status};
    frame.insert(frame.end(), data.begin(), data.end());
    // The sum covers everything before it. For the ready frame that is 0x48 + 0x01 + 0x00 + 0x07 +
    // 0x80 + 0x00 = 0xD0.
    const std::uint8_t sum = SimulatedReader::Checksum(frame.data(), frame.size());
    frame.push_back(badSum ? static_cast<std::uint8_t>(sum + 1) : sum);
    return frame;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// A file that cannot be opened gives an empty text, which ParseCard turns into no card.
std::string ReadText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace

std::uint8_t SimulatedReader::Checksum(const std::uint8_t* bytes, std::size_t count) {
    std::uint8_t sum = 0;
    for (std::size_t i = 0; i < count; ++i) {
        sum = static_cast<std::uint8_t>(sum + bytes[i]);
    }
    return sum;
}

std::vector<std::uint8_t> SimulatedReader::ParseCard(const std::string& text) {
    std::vector<std::uint8_t> card;
    // The first digit of a pair waits here; -1 means none is waiting, since 0 is a valid digit.
    int high = -1;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            continue;
        }
        const int value = HexValue(c);
        if (value < 0) {
            return {};
        }
        if (high < 0) {
            high = value;
            continue;
        }
        card.push_back(static_cast<std::uint8_t>(high * 16 + value));
        high = -1;
    }
    // A leftover digit or too many bytes voids the whole card; it is never cut short.
    if (high >= 0 || card.size() > kLongestCard) {
        return {};
    }
    return card;
}

std::vector<std::uint8_t> SimulatedReader::ReadyFrame() {
    return MakeFrame(0x80, {0x00}, false);
}

std::vector<std::vector<std::uint8_t>> SimulatedReader::Receive(const std::uint8_t* piece, std::size_t count,
                                                                const DeviceDescription& device) {
    std::vector<std::vector<std::uint8_t>> replies;
    for (std::size_t i = 0; i < count; ++i) {
        if (assembling_.empty() && piece[i] != kStart) {
            continue;  // padding after a frame, or noise: wait for a start byte
        }
        assembling_.push_back(piece[i]);
        if (assembling_.size() < kHeaderBytes) {
            continue;
        }
        // Big-endian: 0x00 0x0B gives 11. It is checked as soon as the header is there, so a bad
        // length cannot make the reader wait for bytes that never come.
        const std::size_t length = (std::size_t{assembling_[2]} << 8) | assembling_[3];
        if (length < kShortestFrame || length > kLongestFrame) {
            Record("bad frame", assembling_);
            assembling_.clear();
            continue;
        }
        if (assembling_.size() < length) {
            continue;
        }
        std::vector<std::uint8_t> frame;
        // The swap empties assembling_ before the sum is checked, so the next byte starts afresh
        // whether or not this frame is good.
        frame.swap(assembling_);
        if (Checksum(frame.data(), length - 1) != frame[length - 1]) {
            Record("bad frame", frame);
            continue;
        }
        HandleFrame(frame, device, replies);
    }
    return replies;
}

void SimulatedReader::HandleFrame(const std::vector<std::uint8_t>& frame, const DeviceDescription& device,
                                  std::vector<std::vector<std::uint8_t>>& replies) {
    const std::uint8_t command = frame[4];
    if (command == 0x89) {
        Record("beep", frame);
        return;
    }
    if (command == 0x01) {
        Record("read request", frame);
        // A silent device still logs the request.
        if (!device.silent) {
            replies.push_back(AnswerReadRequest(frame[5], device));
        }
        return;
    }
    Record("unknown command", frame);
}

std::vector<std::uint8_t> SimulatedReader::AnswerReadRequest(std::uint8_t echo,
                                                             const DeviceDescription& device) {
    const std::vector<std::uint8_t> card =
        device.cardFile.empty() ? std::vector<std::uint8_t>() : ParseCard(ReadText(device.cardFile));
    // Forgetting the card here makes the same card count as new when it is put back, with a new
    // echo byte.
    if (card.empty()) {
        answeredCard_.clear();
        return MakeFrame(0x81, {echo, 0x00}, device.badChecksum);
    }
    // Both must match: a host that asks with another echo byte gets the same card again under a
    // new one.
    if (card == answeredCard_ && echo == answeredEcho_) {
        return MakeFrame(0x8C, {0x00}, device.badChecksum);
    }
    // A new echo byte for every card handed out, never 0 (the host's value before its first card).
    lastEcho_ = static_cast<std::uint8_t>(lastEcho_ == 0xFF ? 1 : lastEcho_ + 1);
    answeredCard_ = card;
    answeredEcho_ = lastEcho_;
    std::vector<std::uint8_t> data{lastEcho_, static_cast<std::uint8_t>(card.size())};
    data.insert(data.end(), card.begin(), card.end());
    return MakeFrame(0x81, data, device.badChecksum);
}

void SimulatedReader::Record(const char* what, const std::vector<std::uint8_t>& frame) {
    events_.push_back(Event{NowMs(), what, frame});
}

}  // namespace platform::hid
