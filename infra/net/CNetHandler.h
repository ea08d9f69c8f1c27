#pragma once
// Base of every network object that owns sockets, timers or messages. The reactor calls its hooks
// on the threads of its pool; Close starts the close protocol and one final handle_close tells the
// object that the last reference is gone.
#include <cstdint>
#include <string>

#include "infra/base/CAtomicCount.h"
#include "infra/base/CMutex.h"

namespace General {
namespace NetFramework {

class CNetHandler;
class CSock;

// What the pool's object map keys and hands out: the object id and the handler.
struct SObjectEntry {
    int64_t id;
    CNetHandler* owner;
};

struct SNetHandlerRecord {
    static constexpr uint16_t kOpen = 0x0101;
    static constexpr uint16_t kClosing = 0x0202;

    uint16_t state = kOpen;
    uint16_t closeDone = 0;
    SObjectEntry entry{0, nullptr};
    Infra::CMutex lock;
    Infra::CAtomicCount* useCount = nullptr;
    Infra::CAtomicCount* sockCount = nullptr;
};

class CNetHandler {
  public:
    CNetHandler();
    virtual ~CNetHandler();
    CNetHandler(const CNetHandler&) = delete;
    CNetHandler& operator=(const CNetHandler&) = delete;

    virtual int handle_input(int fd) { return -1; }
    virtual int handle_output(int fd) { return -1; }
    virtual int handle_exception(int fd) { return -1; }
    virtual int handle_input_timeout(int fd) { return -1; }
    virtual int handle_output_timeout(int fd) { return -1; }
    virtual int handle_other(int value) { return -1; }
    virtual int64_t handle_timer(int timerId) { return -1; }
    virtual int handle_close(CNetHandler* handler) { return -1; }
    virtual int handle_message(int senderId, int messageType, int attachment) { return -1; }
    virtual void Close();

    int GetID() const;
    int64_t GetObjectId() const;
    void AddRef();
    void Release();
    void IncSockCount();
    void DecSockCount();
    int GetSockCount() const;
    int GetUseCount() const;
    bool IsClosing();

    int RegisterSock(CSock* sock, int mask, int timeoutMicroseconds);
    int UnregisterSock(CSock* sock, int mask);
    int RemoveSock(CSock* sock);
    // The socket is a page connection, whose reads the main thread may make itself.
    void PreferIdleReader(CSock* sock);
    void Notify(int receiverId, int messageType, int attachment);
    // Arms a handler timer on this handler's pool; handle_timer(id) runs every interval until it
    // returns a negative value. Returns the timer id, or 0 when the handler is closing.
    int64_t SetTimer(int64_t intervalMicroseconds);

    // The run-time class name, as log lines print it.
    std::string ClassName() const;

    SNetHandlerRecord* record() const { return m_record; }

  protected:
    void open_object(unsigned pool);

  private:
    SNetHandlerRecord* m_record;
};

}  // namespace NetFramework
}  // namespace General
