/*
 * Talks to a HID card reader through command and reply frames cut into 8-byte pieces. Open sizes
 * the report buffers, and StartRead sends the first read request. After that, ReadNumber takes in
 * at most one report per call, lets Collect and Parse complete a frame, has TakeNumber decide
 * which number to give, and sends the next request once no partial frame is held. The caller
 * provides the locking, as nothing here does.
 */
#include "cardreader/CHIDCardOperator.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <thread>

#include "cardreader/CreatorRegistry.h"
#include "cardreader/HidDeviceModule.h"

namespace CardIssuer {

namespace {

constexpr std::uint8_t kStart = 0x48;
constexpr std::uint8_t kBeepCommand = 0x89;
constexpr std::uint8_t kReadCommand = 0x01;
constexpr int kPieceBytes = 8;
constexpr int kCommandFrameBytes = 7;
constexpr int kFrameBufferBytes = 128;
// A frame is at least header, status, one data byte and the sum, and must fit the collection
// buffer as it fills (8 bytes at a time while fewer than 512 are held).
constexpr int kShortestFrame = 7;
constexpr int kLongestFrame = 504;
constexpr int kLongestNumberBytes = 8;
constexpr auto kPauseBeforeRequest = std::chrono::milliseconds(2);

ICardReaderOP* CreateOperator() {
    return new CHIDCardOperator();
}

// Registers the creator under key 1 during static initialization; the variable exists only for
// that side effect.
[[maybe_unused]] const bool kRegistered = OperatorRegistry::Instance().Register(1, &CreateOperator);

std::string Upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

}  // namespace

bool CHIDCardOperator::Open() {
    if (opened_ && !close_.empty()) {
        close_();
    }
    ReleaseBuffers();
    // A failed open leaves all lengths at zero and opened_ false, so Ready() and SendFrame refuse
    // until a later Open succeeds.
    if (open_.empty() || !open_(&inputLength_, &outputLength_, &featureLength_)) {
        inputLength_ = outputLength_ = featureLength_ = 0;
        return false;
    }
    input_.assign(static_cast<std::size_t>(inputLength_), 0);
    output_.assign(static_cast<std::size_t>(outputLength_), 0);
    feature_.assign(static_cast<std::size_t>(featureLength_), 0);
    buffersAllocated_ = true;
    collected_ = 0;
    lastNumber_.clear();
    status_ = kNumberReply;
    opened_ = true;
    return true;
}

bool CHIDCardOperator::Close() {
    if (opened_) {
        if (!close_.empty()) {
            close_();
        }
        ReleaseBuffers();
    }
    return true;
}

void CHIDCardOperator::ReleaseBuffers() {
    input_.clear();
    output_.clear();
    feature_.clear();
    buffersAllocated_ = false;
    inputLength_ = outputLength_ = featureLength_ = 0;
    opened_ = false;
    status_ = 0;
    lastNumber_.clear();
}

bool CHIDCardOperator::Signal() {
    return SendCommand(kBeepCommand, 0x01);
}

bool CHIDCardOperator::StartRead() {
    if (!Ready()) {
        return false;
    }
    status_ = kNumberReply;
    collected_ = 0;
    std::fill(input_.begin(), input_.end(), 0);
    return SendCommand(kReadCommand, echo_);
}

bool CHIDCardOperator::SendCommand(std::uint8_t command, std::uint8_t data) {
    std::uint8_t frame[kFrameBufferBytes] = {kStart, 0x01, 0x00, kCommandFrameBytes, command, data};
    // The sum covers bytes 0 to 5 and lies in byte 6, which makes the 7 bytes the frame declares
    // as its length.
    frame[6] = FrameChecksum(frame, 6);
    return SendFrame(frame, kCommandFrameBytes);
}

bool CHIDCardOperator::SendFrame(const std::uint8_t* frame, int length) {
    // A piece is copied in from byte 1, so the report needs at least 9 bytes.
    if (!opened_ || !buffersAllocated_ || outputLength_ <= kPieceBytes) {
        return false;
    }
    for (int offset = 0; length > 0; offset += kPieceBytes) {
        // The frame lies in a zero-filled buffer of 128 bytes, so a last short piece ends in zeros.
        std::memcpy(output_.data() + 1, frame + offset, kPieceBytes);
        int written = 0;
        if (!WriteReport(output_.data(), outputLength_, &written)) {
            if (!close_.empty()) {
                close_();
            }
            ReleaseBuffers();
            return false;
        }
        length = length > kPieceBytes ? length - kPieceBytes : 0;
    }
    return true;
}

bool CHIDCardOperator::ReadNumber(std::string* out) {
    if (!Ready()) {
        return false;
    }
    std::string current;
    if (ReadStep(&current)) {
        TakeNumber(current, out);
    }
    // While part of a reply is held no new request goes out. The result is true even without a
    // card, so the caller must pass in an empty string to tell the two apart.
    if (collected_ == 0) {
        std::this_thread::sleep_for(kPauseBeforeRequest);
        status_ = kNumberReply;
        SendCommand(kReadCommand, echo_);
    }
    return true;
}

bool CHIDCardOperator::ReadStep(std::string* current) {
    int read = 0;
    int error = 0;
    if (!ReadReport(input_.data(), inputLength_, &read, &error)) {
        // These two codes leave the reader open for the next poll; other errors close it. Either
        // way TakeNumber is skipped and the last number is not given out.
        if (error != 996 && error != 997) {
            Close();
        }
        return false;
    }
    if (read == 0) {
        return true;
    }
    Collect(current);
    return status_ != 0;
}

void CHIDCardOperator::Collect(std::string* current) {
    // The last piece accepted brings 496 bytes to 504; at 504 the test fails, so the 512-byte
    // array cannot overflow.
    if (collected_ + kPieceBytes < kCollectionBytes) {
        std::memcpy(collection_.data() + collected_, input_.data() + 1, kPieceBytes);
        collected_ += kPieceBytes;
    }
    // A frame has to begin at the start of a piece; otherwise the whole piece is dropped.
    if (collection_[0] != kStart) {
        collected_ = 0;
        return;
    }
    if (collected_ < 6) {
        return;
    }
    const int length = (collection_[2] << 8) | collection_[3];
    if (length < kShortestFrame || length > kLongestFrame) {
        // A frame that cannot be checked or never completes: drop it and wait for the next start.
        collected_ = 0;
        return;
    }
    // With a length of 12, the first piece leaves 8 bytes and waits; the second gives 16, and byte
    // 11 is checked against the sum of bytes 0 to 10.
    if (length > collected_) {
        return;
    }
    if (FrameChecksum(collection_.data(), length - 1) != collection_[length - 1]) {
        collected_ = 0;
        return;
    }
    Parse(length, current);
}

void CHIDCardOperator::Parse(int length, std::string* current) {
    status_ = collection_[4];
    current->clear();
    if (status_ == kNumberReply) {
        // The number's bytes that lie inside the frame, before its sum, at most 8.
        const int count = std::min({static_cast<int>(collection_[6]), kLongestNumberBytes, length - 8});
        // For a 12-byte frame with a count of 4, bytes 7 to 10 are used; 0x3F becomes "3f". A
        // 7-byte frame gives a count of -1 and no digits.
        static const char kDigits[] = "0123456789abcdef";
        for (int i = 0; i < count; ++i) {
            const std::uint8_t byte = collection_[7 + i];
            current->push_back(kDigits[byte >> 4]);
            current->push_back(kDigits[byte & 0x0F]);
        }
        if (!current->empty()) {
            // Kept only from a reply that carried a number, and sent back as the data byte of
            // later read requests.
            echo_ = collection_[5];
        }
    }
    collected_ = 0;
}

void CHIDCardOperator::TakeNumber(const std::string& current, std::string* out) {
    const std::string now = Upper(current);
    const std::string last = Upper(lastNumber_);
    if (status_ == kNumberReply && !now.empty()) {
        if (now != last) {
            lastNumber_ = now;
        }
        *out = lastNumber_;
        return;
    }
    if (status_ == kNumberReply) {
        // An empty result with no partial frame means no card, so the last number is forgotten. In
        // the middle of a frame it is kept, since the reply is not complete yet.
        if (collected_ == 0) {
            lastNumber_.clear();
        }
        return;
    }
    if (status_ == kUnchangedReply) {
        *out = lastNumber_;
    }
}

}  // namespace CardIssuer
