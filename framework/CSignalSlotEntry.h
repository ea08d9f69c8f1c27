#pragma once
// One connected delegate of a signal.
#include <cstdint>

#include "framework/CBigNumber.h"

namespace Foundation {

template <class Delegate>
struct CSignalSlotEntry {
    CBigNumber sequence;   // counter value at the delegate's last connection
    Delegate delegate;     // object word, then the member function
    int32_t useCount = 1;  // 1 for the connection, plus 1 per running emit that holds the entry
    bool active = true;    // connected, not yet disconnected
    // Identifies the entry across reordering, so an emit releases exactly what it took.
    uint64_t identity = 0;
};

}  // namespace Foundation
