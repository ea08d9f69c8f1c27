#pragma once
// Bounds-checked little-endian reads from a device's binary packet.
#include <cstdint>

namespace Avcore {

class PacketReader {
  public:
    PacketReader(const unsigned char* data, int length) : data_(data), length_(data == nullptr ? 0 : length) {}

    // True when `count` bytes from `offset` lie inside the packet.
    bool Has(std::int64_t offset, std::int64_t count) const {
        return offset >= 0 && count >= 0 && offset + count <= length_;
    }
    std::uint16_t U16(std::int64_t at) const { return static_cast<std::uint16_t>(Bytes(at, 2)); }
    std::uint32_t U32(std::int64_t at) const { return static_cast<std::uint32_t>(Bytes(at, 4)); }
    std::int32_t I32(std::int64_t at) const { return static_cast<std::int32_t>(U32(at)); }

  private:
    // 0 for bytes outside the packet.
    std::uint64_t Bytes(std::int64_t at, int count) const {
        if (!Has(at, count)) {
            return 0;
        }
        std::uint64_t value = 0;
        for (int i = count - 1; i >= 0; --i) {
            value = (value << 8) | data_[at + i];
        }
        return value;
    }

    const unsigned char* data_;
    std::int64_t length_;
};

}  // namespace Avcore
