#include "media/core/CPageWorker.h"

#include <dlfcn.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

#include "framework/CClosureTask.h"

namespace Avcore {
namespace {

// The page's close waits this long for a job that still runs.
constexpr auto kCloseWait = std::chrono::milliseconds(500);

// A job may still run when the launcher unloads its libraries: this library stays mapped until the
// process ends, so the thread never returns into unmapped code.
void KeepThisLibraryLoaded() {
    static const bool kept = [] {
        Dl_info info{};
        if (::dladdr(reinterpret_cast<void*>(&KeepThisLibraryLoaded), &info) != 0 &&
            info.dli_fname != nullptr) {
            ::dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
        }
        return true;
    }();
    (void)kept;
}

}  // namespace

struct CPageWorker::Sequence : std::enable_shared_from_this<Sequence> {
    struct Queued {
        Job job;
        bool decode = false;
    };

    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable idle;
    std::deque<Queued> jobs;
    ComponentContext context{};
    int decodes = 0;
    bool threadRunning = false;
    bool busy = false;
    bool closed = false;

    // Hands a result to the component thread; dropped once the page closed (its host may be gone).
    void HandBack(std::function<void()> task) {
        std::lock_guard<std::mutex> lock(mutex);
        if (!closed && !context.RunAndReleaseTask.empty()) {
            context.RunAndReleaseTask(Foundation::MakeClosureTask(std::move(task)));
        }
    }

    void Run() {
        // The thread holds the sequence (it is the thread's argument) until it ends.
        const auto handBack = [this](std::function<void()> task) { HandBack(std::move(task)); };
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            wake.wait(lock, [this] { return closed || !jobs.empty(); });
            if (closed) {
                threadRunning = false;
                idle.notify_all();
                return;
            }
            Queued queued = std::move(jobs.front());
            jobs.pop_front();
            busy = true;
            lock.unlock();
            queued.job(handBack);
            queued.job = nullptr;
            lock.lock();
            busy = false;
            decodes -= queued.decode ? 1 : 0;
            idle.notify_all();
        }
    }
};

CPageWorker::CPageWorker(const ComponentContext* context) : sequence_(std::make_shared<Sequence>()) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(sequence_->context, *context);
    }
}

CPageWorker::~CPageWorker() {
    Close();
}

bool CPageWorker::Enqueue(Job job, bool decode) {
    Sequence& sequence = *sequence_;
    std::unique_lock<std::mutex> lock(sequence.mutex);
    if (sequence.closed || (decode && sequence.decodes >= kMaxDecodesWaiting)) {
        return false;
    }
    if (!sequence.threadRunning) {
        KeepThisLibraryLoaded();
        try {
            std::thread(&Sequence::Run, sequence_).detach();
        } catch (const std::system_error&) {
            return false;
        }
        sequence.threadRunning = true;
    }
    sequence.jobs.push_back({std::move(job), decode});
    sequence.decodes += decode ? 1 : 0;
    sequence.wake.notify_one();
    return true;
}

int CPageWorker::DecodesWaiting() const {
    std::lock_guard<std::mutex> lock(sequence_->mutex);
    return sequence_->decodes;
}

void CPageWorker::Close() {
    std::deque<Sequence::Queued> dropped;
    Sequence& sequence = *sequence_;
    {
        std::unique_lock<std::mutex> lock(sequence.mutex);
        sequence.closed = true;
        dropped.swap(sequence.jobs);
        sequence.wake.notify_all();
        sequence.idle.wait_for(lock, kCloseWait, [&sequence] { return !sequence.busy; });
    }
    // The dropped jobs' state goes here, outside the lock.
}

}  // namespace Avcore
