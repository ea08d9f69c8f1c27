#include "infra/base/LastError.h"

#include <cstdint>

#include "infra/base/CThreadSpecific.h"

namespace General::Infra {

namespace {

// Kept for the whole process (threads may still report while others are destroyed at exit); made at
// load so that every thread finds the slot. The code is kept in the slot's pointer value.
CThreadSpecific& lastErrorSlot() {
    static CThreadSpecific* slot = new CThreadSpecific();
    return *slot;
}
[[maybe_unused]] CThreadSpecific& g_madeAtLoad = lastErrorSlot();

}  // namespace

void setLastError(int code) {
    lastErrorSlot().setValue(reinterpret_cast<const void*>(static_cast<intptr_t>(code)));
}

int getLastError() {
    void* value = nullptr;
    if (!lastErrorSlot().getValue(&value)) {
        return 0;
    }
    return static_cast<int>(reinterpret_cast<intptr_t>(value));
}

}  // namespace General::Infra
