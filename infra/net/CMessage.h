#pragma once
// Messages between handlers, addressed by object id and carried through the pools' queues.
#include <cstdint>

namespace General {
namespace NetFramework {

struct SEvent;
class CEventQueue;

class CMessage {
  public:
    static void Notify(int64_t senderId, int receiverId, int type, int64_t attachment, bool isIo);
    static void NotifyUrgent(int64_t senderId, int receiverId, int type);
    static void handle_message(SEvent* record);
    // The process-wide queue of I/O messages that the file threads run.
    static CEventQueue& IoQueue();
};

}  // namespace NetFramework
}  // namespace General
