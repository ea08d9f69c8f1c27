#pragma once
// Socket flow lines: one line for every registration and dispatch step of the reactor. A line is
// written at level 3 for a listening socket (registration steps), at level 2 for an owner id above
// zero, and otherwise only while the flow dump is on and selects the step and the descriptor.
#include <cstdint>

namespace General {
namespace NetFramework {

class CNetHandler;
class CSock;
struct SEvent;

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
// step is "handle_net" or "handle_timeout".
void flowNotFound(const char* step, int64_t ownerId, int fd);
void flowHandle(const char* step, CNetHandler* handler, int fd, uint16_t revents);
// step is "Add", "Delete" or "Reset".
void flowSockTimer(const char* step, SEvent* record);

}  // namespace NetFramework
}  // namespace General
