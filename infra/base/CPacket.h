#pragma once
// Holder of one shared buffer object; it releases the buffer when it goes.

namespace General::Memory {

// A shared buffer: its third operation releases one reference.
class IPacketBuffer {
  public:
    virtual ~IPacketBuffer() = default;
    virtual void addRef() = 0;
    virtual void release() = 0;
};

class CPacket {
  public:
    CPacket();
    virtual ~CPacket();
    CPacket(const CPacket&) = delete;
    CPacket& operator=(const CPacket&) = delete;

    bool empty() const { return m_buffer == nullptr; }

  private:
    IPacketBuffer* m_buffer;
};

}  // namespace General::Memory
