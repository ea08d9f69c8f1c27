#pragma once
// The one record every reactor queue carries: socket registrations, messages, timers and tokens.
#include <cstdint>

#include "infra/base/CMutex.h"

namespace General {
namespace NetFramework {

struct SEvent {
    int64_t key = -1;
    Infra::CMutex lock;

    // Word A: owning handler id (socket, timer) or sender id (message).
    int64_t obj_id = 0;

    // Word B.
    union {
        struct {
            unsigned m_event_mask;
            uint16_t m_revents;
        } sock;
        int64_t receiver;  // message
        int64_t due;       // timer: microseconds of CTime::getCurrentMicroSecond
    } b{};

    // Word C: registered timeout in ms (socket, low half), attachment (message), interval in us (timer).
    union {
        int m_set_time;
        int64_t attachment;
        int64_t interval;
    } c{};

    // Word D: socket timer deadline on the socket timer's clock (socket), message type (message).
    int64_t d = 0;

    // Links of the socket timer's list.
    struct {
        SEvent* container = nullptr;
        SEvent* prev = nullptr;
        SEvent* next = nullptr;
    } timer;

    SEvent* next = nullptr;

    // Named views of the shared words.
    unsigned& eventMask() { return b.sock.m_event_mask; }
    uint16_t& revents() { return b.sock.m_revents; }
    int& setTime() { return c.m_set_time; }
    int64_t& timeOut() { return d; }
    int64_t& receiverId() { return b.receiver; }
    int64_t& attachment() { return c.attachment; }
    int messageType() const { return static_cast<int>(d); }
    int64_t& dueTime() { return b.due; }
    int64_t& interval() { return c.interval; }

    // Clears every field but the lock (the record keeps its mutex while it is recycled).
    void clearFields() {
        key = -1;
        obj_id = 0;
        b.receiver = 0;
        c.attachment = 0;
        d = 0;
        timer = {};
        next = nullptr;
    }
};

}  // namespace NetFramework
}  // namespace General
