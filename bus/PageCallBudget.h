#pragma once
// What a page's session and the bus share about the page's calls that wait for the component
// thread: the bytes they may hold, whether they hold more now (the session reads no more of the
// page's socket while they do; TCP keeps the rest), and how the bus tells the session that they
// have drained to half, so that it reads again.
#include <atomic>
#include <cstddef>
#include <functional>

struct PageCallBudget {
    std::size_t budgetBytes = 0;
    // Set by the bus when the waiting bytes pass the budget; cleared when they are at half or below.
    std::atomic<bool> above{false};
    // Called by the bus once it has cleared `above`: on the component thread, outside its locks.
    std::function<void()> resume;
};
