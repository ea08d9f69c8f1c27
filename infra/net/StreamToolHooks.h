#pragma once
// What the reactor's set-up and messages call of the stream tools: the datagram TLS ticket keys,
// the media stream receiver groups and the file threads' job entry. The stream tools themselves
// (sender, file streams, asynchronous TLS, receivers with owners) are built on top of these.
#include <cstdint>

namespace General {
namespace NetFramework {

class CSslDgram {
  public:
    // Makes the three 16-byte session-ticket keys once per process; 0 / -1.
    static int Init();
    static bool KeysReady();
};

class CMediaStreamReceivers {
  public:
    // Two groups (0 and 2) of count receivers each, without owners or threads.
    static void CreateReceivers(unsigned count);
    static void DestroyReceivers();
    static unsigned ReceiverCount();
};

class CFileThread {
  public:
    enum JobKind : int { kJobWrite = 0, kJobRead = 1, kJobClose = 3, kJobIoMessage = 4 };

    // No file threads are built here: the request fails (nothing in this system asks for them).
    static int CreateFileThread(unsigned processors);
    // Without file threads nothing is queued; an I/O message stays in the I/O message queue.
    static int Submit(void* target, int kind, int argument1, int argument2);
    static void Destroy();
    static bool Running();
};

}  // namespace NetFramework
}  // namespace General
