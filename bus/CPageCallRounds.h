#pragma once
// The page calls of every plugin of the process on their way to the component thread. Each page
// has a queue of its own, and the component thread takes the queues in rounds: per round, every
// page with calls waiting has up to kCallsPerRound of them answered, each page's in the order it
// sent them. A page that sends thousands of calls at once so holds the others up by a few calls
// at most. What a page's calls of one round send back (replies, events) goes out with one write:
// the round's part for a page runs inside a send round.
//
// A task on the component thread's queue runs the rounds; it is posted when a page's queue goes
// from empty to waiting, and calls that come while rounds run join them without another posting.
// Rounds go on until no page has calls left, or until other messages wait for the component
// thread (its timers, windows and tasks), which then come first: another task goes behind them.
// One task runs rounds for kTaskSliceMs at most, then leaves the rest to another task: a flood of
// cheap calls is many short tasks of the component thread, never one long one.
// A page may be given a budget for the bytes of its waiting calls (PageCallBudget): the queue says
// when they pass it, and tells the page's session when they have drained to half.
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "bus/PageCall.h"
#include "bus/PageCallBudget.h"

class CPageCallRounds {
  public:
    static constexpr std::size_t kCallsPerRound = 4;
    static constexpr int kTaskSliceMs = 20;

    // Runs one call of a page, on the component thread.
    using Dispatch = std::function<void(PageCall& call)>;
    // Puts a task on the component thread's queue that calls RunRounds; false when it cannot.
    using PostRounds = std::function<bool()>;
    // Whether the component thread has other messages waiting.
    using OthersWaiting = std::function<bool()>;

    class Page;

    // The rounds of the process's component thread.
    static CPageCallRounds& Shared();

    CPageCallRounds(PostRounds post, OthersWaiting othersWaiting);
    CPageCallRounds(const CPageCallRounds&) = delete;
    CPageCallRounds& operator=(const CPageCallRounds&) = delete;

    std::shared_ptr<Page> AddPage(Dispatch dispatch);
    // The page's budget for the bytes of its waiting calls; without one the page is never paused.
    void SetBudget(const std::shared_ptr<Page>& page, std::shared_ptr<PageCallBudget> budget);
    // Queues one call of the page; on the component thread a call with none before it runs at once.
    // A large call queued from another thread is parsed there first (PageCall::Read).
    // False when the page was forgotten or the component thread cannot be reached. `above`, when
    // given, tells whether the page's waiting calls are above its budget now (a call larger than
    // the budget is still taken whole).
    bool Queue(const std::shared_ptr<Page>& page, std::string call, bool onComponentThread,
               bool* above = nullptr);
    // Drops the page's waiting calls and takes no more; its dispatch is never called again once
    // this returns on the component thread.
    void Forget(const std::shared_ptr<Page>& page);

    // On the component thread: rounds until every page is answered, other messages wait or the
    // task's slice has passed.
    void RunRounds();

  private:
    // Runs up to kCallsPerRound calls of the page; true when it has more waiting.
    bool RunPagesPart(const std::shared_ptr<Page>& page, bool morePagesInRound);
    // Under the lock: the budget to resume when the page's waiting calls have drained to half of
    // it after passing it; null otherwise.
    static std::shared_ptr<PageCallBudget> DrainedBudget(Page& page);
    void PostOrDrop();

    PostRounds post_;
    OthersWaiting othersWaiting_;
    std::mutex mutex_;
    std::deque<std::shared_ptr<Page>> ready_;  // pages with calls waiting, in turn order
};
