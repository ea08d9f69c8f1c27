#pragma once
// Event-mask bits of socket registrations, ready bits handed to handlers and reactor record keys.
#include <cstdint>

namespace General {
namespace NetFramework {

enum EventMask : unsigned {
    None = 0,
    Read = 0x1,
    Write = 0x2,
    Except = 0x4,
    Timeout = 0x8,
    Dealing = 0x10,
    Delete = 0x20,
    Protect = 0x800,
};

enum Revents : uint16_t {
    QV_NOPOLL = 0,
    QV_POLLIN = 0x1,
    QV_POLLPRI = 0x2,
    QV_POLLOUT = 0x4,
    QV_POLLERR = 0x8,
    QV_POLLHUP = 0x10,
    QV_POLLIN_TIMEOUT = 0x100,
    QV_POLLOUT_TIMEOUT = 0x200,
    QV_POLLDEL = 0x400,
};

// Keys of the reactor's own records; socket records carry their descriptor (0 and above) and
// timer records an object id (below -101).
constexpr int64_t kKeyFree = -1;
constexpr int64_t kKeyMessage = -50;
constexpr int64_t kKeySerialMessage = -51;
constexpr int64_t kKeySerialToken = -76;
constexpr int64_t kKeyHeartbeat = -80;
constexpr int64_t kKeyLastReserved = -101;

// The message type of a handler's own close request.
constexpr int kMessageClose = 12;

// The pool number held in bits 4 to 9 of an object id.
inline int poolOfId(int64_t id) {
    return static_cast<int>((id >> 4) & 63);
}

}  // namespace NetFramework
}  // namespace General
