#pragma once
// The reactor's daemon state that this system keeps: the function box with its three debug
// switches, and the text sink behind DaemonPrintf. The daemon that would list the box and own a
// sink connection is not part of the system, so by default there is no sink and the switches stay 0.
#include "infra/tools/TFuncBox.h"

namespace General {
namespace NetFramework {

class CDaemonSink;

class CQ7Daemon {
  public:
    static TFuncBox& FuncBox();

    // "threadpool": timing lines of message and timer dispatch.
    static int ThreadPoolSwitch();
    // "mediastreamreceiver": read by nothing.
    static int MediaStreamReceiverSwitch();
    // "streamsender": a line for every put of a stream sender.
    static int StreamSenderSwitch();

    // The sink is the caller's; null detaches it (and waits for a write in progress).
    static void SetSink(CDaemonSink* sink);
};

// Text to the daemon's sink; nothing without one. Texts of fewer than 1 or more than 4095
// characters are dropped.
void DaemonPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace NetFramework
}  // namespace General
