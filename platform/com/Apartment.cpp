#include "platform/com/Apartment.h"

namespace platform::com {

namespace {

thread_local int initialisations = 0;

}  // namespace

HRESULT OleInitialize() {
    return ++initialisations == 1 ? S_OK : S_FALSE;
}

void OleUninitialize() {
    if (initialisations > 0) {
        --initialisations;
    }
}

bool IsOleInitialized() {
    return initialisations > 0;
}

}  // namespace platform::com
