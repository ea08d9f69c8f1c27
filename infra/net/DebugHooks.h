#pragma once
// The reactor's diagnostics as far as the reactor itself needs them: the socket flow lines, the
// version banner, the console hook, the thread dump and the daemon text sink. The console command,
// the dumps and the function box are built on top of these by the diagnostics of their own.
#include <cstdint>

namespace General {
namespace NetFramework {

class CNetHandler;
class CSock;
struct SEvent;

class DebugHooks {
  public:
    // The "threadpool" switch: timing lines of message and timer dispatch through DaemonPrintf.
    static int threadPoolSwitch();
    static void setThreadPoolSwitch(int value);
};

// Socket flow lines of the registration and dispatch steps.
void flowRegister(CNetHandler* handler, CSock* sock, int mask, int timeout);
void flowUnregister(CNetHandler* handler, CSock* sock, int mask);
void flowRemove(CNetHandler* handler, CSock* sock);
void flowRemoveIdle(CNetHandler* handler, int fd);
void flowRemoveDeferred(CNetHandler* handler, int fd);
void flowNewEvent(CNetHandler* handler, int fd, int mask, int timeoutMs);
void flowExistEvent(CNetHandler* handler, SEvent* record, int mask, int timeoutMs);
void flowResetTimer(SEvent* record, int timeoutMs);
void flowRemoveSock(SEvent* record);
void flowEventEnd(SEvent* record, uint16_t revents, int64_t result);
void flowNotFound(const char* step, int64_t ownerId);
void flowHandle(const char* step, CNetHandler* handler, int fd, uint16_t revents);
void flowSockTimer(const char* step, SEvent* record);

// The banner every pool prints when it starts.
void Version();
// Asks for the outside console component; none exists in this system.
bool InitConsoleDebug();
// Text to the daemon's connection; without a connection nothing is written.
void DaemonPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

class CDebugControl {
  public:
    static void DumpThreadModALL();
};

}  // namespace NetFramework
}  // namespace General
