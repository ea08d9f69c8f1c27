/*
 * Counts the processors in the caller's affinity mask, falling back to those online and then to 1,
 * so the answer is never 0.
 */
#include "platform/Processors.h"

#include <sched.h>
#include <unistd.h>

namespace platform {

unsigned ProcessorsToRunOn() {
    cpu_set_t mask;
    CPU_ZERO(&mask);
    if (::sched_getaffinity(0, sizeof(mask), &mask) == 0) {
        const int count = CPU_COUNT(&mask);
        if (count > 0) {
            return static_cast<unsigned>(count);
        }
    }
    const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<unsigned>(online) : 1;
}

}  // namespace platform
