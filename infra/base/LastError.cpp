#include "infra/base/LastError.h"

#include <cstdint>

#include "infra/base/CThreadSpecific.h"

namespace General::Infra {

namespace {
// Made at load so that every thread finds the slot; the code is kept in the slot's pointer value.
CThreadSpecific g_lastError;
}  // namespace

void setLastError(int code) {
    g_lastError.setValue(reinterpret_cast<const void*>(static_cast<intptr_t>(code)));
}

int getLastError() {
    void* value = nullptr;
    if (!g_lastError.getValue(&value)) {
        return 0;
    }
    return static_cast<int>(reinterpret_cast<intptr_t>(value));
}

}  // namespace General::Infra
