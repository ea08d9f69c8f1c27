#pragma once
#include <cstdint>

namespace General {
namespace NetFramework {

// A listening socket: its descriptor, port (host order) and address kind (1 IPv4, 2 IPv6).
struct CListenSocketStatus {
    struct Record {
        int fd;
        uint16_t port;
        int family;
    };

    CListenSocketStatus(int fd, uint16_t port, int family) : m_record(new Record{fd, port, family}) {}
    ~CListenSocketStatus() { delete m_record; }
    CListenSocketStatus(const CListenSocketStatus&) = delete;
    CListenSocketStatus& operator=(const CListenSocketStatus&) = delete;
    void reset() { *m_record = Record{-1, 0, 0}; }

    Record* m_record;
};

}  // namespace NetFramework
}  // namespace General
