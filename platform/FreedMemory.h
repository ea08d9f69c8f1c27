#pragma once
// Hands the memory that the process's allocator holds free back to the system: the free pages of
// every arena, not only those at the top of the main one. After a session ends (a logout with its
// live windows closed) the allocator keeps what those windows' threads used, spread over the arenas
// of threads that are gone; a process that logs in and out for hours would otherwise keep a little
// more of it each time.

namespace platform {

void ReturnFreedMemory();

}  // namespace platform
