#include "platform/ShortTimeSlices.h"

#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace platform {
namespace {

// The kernel's sched_attr, as sched_setattr(2) takes it.
struct SchedulingAttributes {
    std::uint32_t size;
    std::uint32_t policy;
    std::uint64_t flags;
    std::int32_t nice;
    std::uint32_t priority;
    std::uint64_t runtime;
    std::uint64_t deadline;
    std::uint64_t period;
};

// The shortest slice the kernel grants a normal thread: a burst of ours is shorter still.
constexpr std::uint64_t kSliceNs = 100 * 1000;

}  // namespace

bool AskForShortTimeSlices() {
#ifdef SYS_sched_setattr
    if (sched_getscheduler(0) != SCHED_OTHER) {
        return false;  // a thread put in another class keeps it
    }
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, 0);
    if (errno != 0) {
        return false;
    }
    SchedulingAttributes attributes{};
    attributes.size = sizeof(attributes);
    attributes.policy = SCHED_OTHER;
    attributes.nice = nice;
    attributes.runtime = kSliceNs;
    return syscall(SYS_sched_setattr, 0, &attributes, 0) == 0;
#else
    return false;
#endif
}

}  // namespace platform
