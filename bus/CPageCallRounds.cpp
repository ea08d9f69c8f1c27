#include "bus/CPageCallRounds.h"

#include <chrono>
#include <utility>
#include <vector>

#include "framework/CHeapTask.h"
#include "platform/KeptForTheProcess.h"
#include "platform/SendRound.h"
#include "platform/ThreadMessages.h"

// One page's queue; every field is guarded by the rounds' mutex.
class CPageCallRounds::Page {
  public:
    explicit Page(Dispatch dispatch) : dispatch(std::move(dispatch)) {}

    const Dispatch dispatch;
    std::deque<PageCall> waiting;
    std::size_t waitingBytes = 0;  // of the calls in `waiting`
    std::shared_ptr<PageCallBudget> budget;
    bool ready = false;    // in the ready list
    bool running = false;  // its calls of this round run now
    bool gone = false;
};

namespace {

constexpr std::uint32_t kRunTaskMessage = 1125;

class CRoundsTask final : public Foundation::CHeapTask {
  public:
    explicit CRoundsTask(CPageCallRounds& rounds) : rounds_(rounds) {}
    bool Run() override {
        rounds_.RunRounds();
        return true;
    }

  private:
    CPageCallRounds& rounds_;
};

}  // namespace

CPageCallRounds& CPageCallRounds::Shared() {
    // Never destroyed: a network thread may queue a call while the process ends.
    static CPageCallRounds* shared = platform::KeptForTheProcess(new CPageCallRounds(
        [] {
            auto* task = new CRoundsTask(Shared());
            if (platform::ThreadMessages::post(platform::ThreadMessages::mainThreadId(), kRunTaskMessage, 0,
                                               reinterpret_cast<std::intptr_t>(task))) {
                return true;
            }
            task->Release();
            return false;
        },
        [] { return platform::ThreadMessages::currentThreadHasPostedWaiting(); }));
    return *shared;
}

CPageCallRounds::CPageCallRounds(PostRounds post, OthersWaiting othersWaiting)
    : post_(std::move(post)), othersWaiting_(std::move(othersWaiting)) {}

std::shared_ptr<CPageCallRounds::Page> CPageCallRounds::AddPage(Dispatch dispatch) {
    return std::make_shared<Page>(std::move(dispatch));
}

void CPageCallRounds::SetBudget(const std::shared_ptr<Page>& page, std::shared_ptr<PageCallBudget> budget) {
    std::lock_guard<std::mutex> lock(mutex_);
    page->budget = std::move(budget);
}

bool CPageCallRounds::Queue(const std::shared_ptr<Page>& page, std::string text, bool onComponentThread,
                            bool* above) {
    // Outside the lock, on the thread that read it: a large call's parse is not the component thread's.
    PageCall call = onComponentThread ? PageCall::Text(std::move(text)) : PageCall::Read(std::move(text));
    std::unique_lock<std::mutex> lock(mutex_);
    if (above != nullptr) {
        *above = false;
    }
    if (page->gone) {
        return false;
    }
    if (onComponentThread && page->waiting.empty() && !page->running) {
        // Nothing of this page waits: the call runs now, as any task of the component thread does.
        page->running = true;
        lock.unlock();
        page->dispatch(call);
        lock.lock();
        page->running = false;
        if (page->waiting.empty() || page->ready || page->gone) {
            return true;
        }
        // Calls came from other threads meanwhile: they wait for their turn.
    } else {
        page->waitingBytes += call.bytes;
        page->waiting.push_back(std::move(call));
        if (page->budget && page->waitingBytes > page->budget->budgetBytes) {
            page->budget->above.store(true);
        }
        if (above != nullptr) {
            *above = page->budget && page->budget->above.load();
        }
        if (page->ready || page->running) {
            return true;  // its turn comes anyway
        }
    }
    page->ready = true;
    ready_.push_back(page);
    lock.unlock();
    if (post_()) {
        return true;
    }
    // The component thread cannot be reached: nobody would answer what waits.
    std::lock_guard<std::mutex> relock(mutex_);
    std::erase(ready_, page);
    page->ready = false;
    page->waiting.clear();
    page->waitingBytes = 0;
    return false;
}

void CPageCallRounds::Forget(const std::shared_ptr<Page>& page) {
    std::lock_guard<std::mutex> lock(mutex_);
    page->gone = true;
    page->waiting.clear();
    page->waitingBytes = 0;
}

std::shared_ptr<PageCallBudget> CPageCallRounds::DrainedBudget(Page& page) {
    if (!page.budget || !page.budget->above.load() || page.waitingBytes > page.budget->budgetBytes / 2) {
        return nullptr;
    }
    page.budget->above.store(false);
    return page.budget;
}

bool CPageCallRounds::RunPagesPart(const std::shared_ptr<Page>& page, bool morePagesInRound) {
    // Replies and events of these calls go out together, with one write, when this closes.
    platform::SendRound sends;
    std::unique_lock<std::mutex> lock(mutex_);
    page->running = true;
    for (std::size_t run = 0; run < kCallsPerRound && !page->gone && !page->waiting.empty(); ++run) {
        PageCall call = std::move(page->waiting.front());
        page->waiting.pop_front();
        page->waitingBytes -= call.bytes;
        lock.unlock();
        page->dispatch(call);
        lock.lock();
    }
    page->running = false;
    // With calls of any page waiting, the sends of this part need not hold them up.
    sends.SetOthersWaiting(morePagesInRound || !ready_.empty() || !page->waiting.empty());
    const std::shared_ptr<PageCallBudget> drained = DrainedBudget(*page);
    bool more = !page->gone && !page->waiting.empty();
    if (more && !page->ready) {
        page->ready = true;
        ready_.push_back(page);
    }
    lock.unlock();
    // The session reads the page again: outside the lock, since it may take its own.
    if (drained && drained->resume) {
        drained->resume();
    }
    return more;
}

void CPageCallRounds::RunRounds() {
    const auto sliceEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTaskSliceMs);
    for (;;) {
        std::deque<std::shared_ptr<Page>> round;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            round.swap(ready_);
            for (const auto& page : round) {
                page->ready = false;
            }
        }
        if (round.empty()) {
            return;
        }
        bool more = false;
        for (std::size_t i = 0; i < round.size(); ++i) {
            more = RunPagesPart(round[i], i + 1 < round.size()) || more;
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            more = more || !ready_.empty();
        }
        if (!more) {
            return;
        }
        if (othersWaiting_() || std::chrono::steady_clock::now() >= sliceEnd) {
            // The component thread's other messages come first, and a task stays short; the rounds
            // go on behind them.
            PostOrDrop();
            return;
        }
    }
}

void CPageCallRounds::PostOrDrop() {
    if (post_()) {
        return;
    }
    std::deque<std::shared_ptr<Page>> dropped;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        dropped.swap(ready_);
        for (const auto& page : dropped) {
            page->ready = false;
            page->waiting.clear();
            page->waitingBytes = 0;
        }
    }
}
