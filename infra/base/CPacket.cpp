/*
 * Starts without a buffer and drops its one reference on destruction.
 */
#include "infra/base/CPacket.h"

namespace General::Memory {

CPacket::CPacket() : m_buffer(nullptr) {}

CPacket::~CPacket() {
    if (m_buffer != nullptr) {
        m_buffer->release();
    }
}

}  // namespace General::Memory
