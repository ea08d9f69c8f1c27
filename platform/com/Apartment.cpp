/*
 * Counts each thread's initialisations that are not yet undone; extra uninitialise calls are
 * ignored, so the count never goes negative.
 */
#include "platform/com/Apartment.h"
#include "platform/StaticTls.h"

namespace platform::com {

namespace {

PP_THREAD_LOCAL int initialisations = 0;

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
