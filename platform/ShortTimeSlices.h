#pragma once
// For threads that run in short bursts and hand work on to each other (the component thread, the
// reactor's workers, the writers behind): the scheduler is asked for short time slices, so that on
// a busy machine such a thread, woken, takes a processor from a long-running thread at once instead
// of after that thread's slice. Its share of processor time stays what it was.

namespace platform {

// For the calling thread; false where the kernel offers no slice of a thread's own choosing (the
// thread then keeps the default).
bool AskForShortTimeSlices();

}  // namespace platform
