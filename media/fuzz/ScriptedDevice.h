#pragma once
// A device behind the device-client set for the reply fuzz targets: its answers are pieces of the
// fuzz input, split at each line "--" (kSeparator, so that a binary piece may hold any byte) and
// handed out in order, each request taking the next piece (the
// last piece answers every request after it). A call with a binary part takes one more piece as the
// binary. The device writes a reply as the device client does: refused when it does not fit, its
// terminator only where there is room for one.
#include <string.h>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "interfaces/IRemoteDeviceMgrSet.h"

namespace MediaFuzzing {

inline constexpr char kSeparator[] = "\n--\n";

class ScriptedDevice {
  public:
    using NotificationHandler = Partsdeck::IRemoteDeviceMgrSet::NotificationHandler;
    using TransmitBinary = Partsdeck::IRemoteDeviceMgrSet::TransmitBinary;

    void Bind(Partsdeck::IRemoteDeviceMgrSet& set) {
        set.TransmitInfoOf.bind(this, &ScriptedDevice::TransmitInfoOf);
        set.TransmitInfoExOf.bind(this, &ScriptedDevice::TransmitInfoExOf);
        set.AttachTransmitInfoOf.bind(this, &ScriptedDevice::AttachTransmitInfoOf);
        set.DetachTransmitInfoOf.bind(this, &ScriptedDevice::DetachTransmitInfoOf);
    }

    // A new script; the subscriptions of the last one end.
    void Load(const uint8_t* data, size_t size) {
        pieces_.clear();
        handlers_.clear();
        next_ = 0;
        const char* text = reinterpret_cast<const char*>(data);
        const size_t separator = sizeof(kSeparator) - 1;
        size_t start = 0;
        for (;;) {
            // memmem, which the fuzzer watches, so that it learns the separator.
            const void* found = memmem(text + start, size - start, kSeparator, separator);
            if (found == nullptr) {
                pieces_.emplace_back(text + start, size - start);
                return;
            }
            const size_t end = static_cast<size_t>(static_cast<const char*>(found) - text);
            pieces_.emplace_back(text + start, end - start);
            start = end + separator;
        }
    }

    // The next piece; the last one again once all were taken.
    const std::string& Next() {
        static const std::string kNone;
        if (pieces_.empty()) {
            return kNone;
        }
        const std::string& piece = pieces_[next_ < pieces_.size() ? next_ : pieces_.size() - 1];
        ++next_;
        return piece;
    }

    // Sends the next two pieces (text, binary) as a notification to every subscription.
    void Notify() {
        const std::string text = Next();
        const std::string binary = Next();
        const std::vector<NotificationHandler> handlers = handlers_;
        for (const NotificationHandler& handler : handlers) {
            handler(text.c_str(), binary.data(), static_cast<int>(binary.size()));
        }
    }

    size_t Subscriptions() const { return handlers_.size(); }

  private:
    bool Write(char* reply, int replySize) {
        const std::string& text = Next();
        if (reply == nullptr || replySize <= 0 || text.size() > static_cast<size_t>(replySize)) {
            return false;
        }
        std::memcpy(reply, text.data(), text.size());
        if (text.size() < static_cast<size_t>(replySize)) {
            reply[text.size()] = '\0';
        }
        return true;
    }
    bool TransmitInfoOf(int, const char* request, char* reply, int replySize, int) {
        if (request == nullptr) {
            return false;
        }
        if (reply != nullptr && replySize > 0) {
            std::memset(reply, 0, static_cast<size_t>(replySize));
        }
        return Write(reply, replySize);
    }
    bool TransmitInfoExOf(int, const char* request, char* reply, int replySize, const void*, int,
                          TransmitBinary* binary, int) {
        if (request == nullptr || !Write(reply, replySize)) {
            return false;
        }
        const std::string& part = Next();
        if (binary == nullptr) {
            return true;
        }
        if (part.size() > static_cast<size_t>(binary->size < 0 ? 0 : binary->size)) {
            return false;
        }
        if (!part.empty() && binary->buffer != nullptr) {
            std::memcpy(binary->buffer, part.data(), part.size());
        }
        binary->size = static_cast<int32_t>(part.size());
        return true;
    }
    bool AttachTransmitInfoOf(int, const char* request, char* reply, int replySize,
                              const NotificationHandler* handler, int) {
        if (request == nullptr || reply == nullptr || !Write(reply, replySize)) {
            return false;
        }
        if (handler != nullptr) {
            handlers_.push_back(*handler);
        }
        return true;
    }
    bool DetachTransmitInfoOf(int, const char* request, char* reply, int replySize, int) {
        if (request == nullptr) {
            return false;
        }
        if (reply != nullptr) {
            Write(reply, replySize);
        }
        return true;
    }

    std::vector<std::string> pieces_;
    size_t next_ = 0;
    std::vector<NotificationHandler> handlers_;
};

}  // namespace MediaFuzzing
