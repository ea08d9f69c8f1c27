#pragma once
// How many processors the calling process may run on: those of its affinity mask (a launcher
// started under taskset, or in a container limited to some cores), not every processor online.

namespace platform {

unsigned ProcessorsToRunOn();

}  // namespace platform
