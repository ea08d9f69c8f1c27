/*
 * Releases freed heap memory through glibc's malloc_trim, with no extra padding kept.
 */
#include "platform/FreedMemory.h"

#include <malloc.h>

namespace platform {

void ReturnFreedMemory() {
    malloc_trim(0);
}

}  // namespace platform
