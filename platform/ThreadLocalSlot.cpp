/*
 * Passes slot numbers straight through as pthread keys, with the negative numbers kept for "no
 * slot".
 */
#include "platform/ThreadLocalSlot.h"

#include <pthread.h>

namespace platform {

// The C library refuses keys that were never made or were already deleted.
int ThreadLocalSlot::allocate() {
    pthread_key_t key;
    // No destructor is given: a pointer still set when its thread ends is not freed by the slot.
    if (pthread_key_create(&key, nullptr) != 0) {
        return kInvalid;
    }
    return static_cast<int>(key);
}

bool ThreadLocalSlot::free(int slot) {
    // Must come before the cast, which would turn -1 into a large unsigned key.
    if (slot < 0) {
        return false;
    }
    return pthread_key_delete(static_cast<pthread_key_t>(slot)) == 0;
}

bool ThreadLocalSlot::set(int slot, void* value) {
    if (slot < 0) {
        return false;
    }
    return pthread_setspecific(static_cast<pthread_key_t>(slot), value) == 0;
}

void* ThreadLocalSlot::get(int slot) {
    if (slot < 0) {
        return nullptr;
    }
    return pthread_getspecific(static_cast<pthread_key_t>(slot));
}

}  // namespace platform
