#pragma once
// Socket registration and dispatch of the reactor. The pool is always the handler's.
#include <cstdint>

namespace General {
namespace NetFramework {

class CNetHandler;
class CSock;
struct SEvent;

class CNetSock {
  public:
    static int InitEnvironment();
    static int ClearEnvironment();
    static int RegisterSock(CNetHandler* handler, CSock* sock, int mask, int timeoutMicroseconds);
    static int UnregisterSock(CNetHandler* handler, CSock* sock, int mask);
    static int RemoveSock(CNetHandler* handler, CSock* sock);
    // A page connection: the main thread may read it while it waits for its next message.
    static void PreferIdleReader(CNetHandler* handler, CSock* sock);
    static int handle_netevent(SEvent* record);
    static int check_valid(int fd);

  private:
    static int handle_net(SEvent* record, int64_t ownerId, uint16_t revents);
    static int handle_timeout(SEvent* record, int64_t ownerId, uint16_t revents);
    static void reset_timer(SEvent* record, int timeoutMs);
    static void remove_sock(SEvent* record);
    static int modify_exist_event(CNetHandler* handler, SEvent* record, int mask, int timeoutMs);
};

}  // namespace NetFramework
}  // namespace General
