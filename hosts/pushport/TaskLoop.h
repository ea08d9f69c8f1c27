#pragma once
// The component thread's loop: thread message 1125 carries a Foundation::ITask in its second
// parameter, which is run and released here; every other message goes to its window procedure.
#include <cstdint>

constexpr std::uint32_t kRunTaskMessage = 1125;

// Runs the calling thread's message loop until the quit message; returns its exit code.
int RunTaskLoop();

// After the loop: takes what is still queued, running the tasks, so that no task posted before the
// loop ended is lost (a teardown waits for its task). Returns the number of tasks run.
int DrainPendingTasks();
