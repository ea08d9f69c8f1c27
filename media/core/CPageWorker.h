#pragma once
// The page's worker: one sequence per page for the work whose size a page or a file chooses (its file
// calls, reports and picture decodes), so that the component thread never waits for it and one page's
// "WriteFile" and then "ShowPictureOnWnd" of that file keep their order. A job's result comes back to
// the component thread as a task and reaches its holder only while the holder's flag is up. The
// thread is the worker's own; the page's close waits a short while for a job that still runs and
// then leaves it to finish alone (it owns what it uses), its result dropped.
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "framework/ComponentContext.h"
#include "framework/TypeName.h"
#include "media/core/LivenessFlag.h"

namespace Avcore {

class CPageWorker {
  public:
    // Decodes of one page queued or running at once; a further one is refused.
    static constexpr int kMaxDecodesWaiting = 4;

    explicit CPageWorker(const ComponentContext* context);
    ~CPageWorker();
    CPageWorker(const CPageWorker&) = delete;
    CPageWorker& operator=(const CPageWorker&) = delete;

    // run() on the worker, behind the page's other jobs; then done(result) on the component thread
    // while alive is up. run must own what it uses (copies, no holder state). False (nothing queued)
    // once the worker is closed.
    template <class Run, class Done>
    bool Post(const LivenessFlag& alive, Run run, Done done) {
        return Queue(alive, std::move(run), std::move(done), false);
    }
    // As Post, for a picture decode: false at once while kMaxDecodesWaiting of the page's decodes wait.
    template <class Run, class Done>
    bool PostDecode(const LivenessFlag& alive, Run run, Done done) {
        return Queue(alive, std::move(run), std::move(done), true);
    }

    int DecodesWaiting() const;
    // No job starts any more; the page's close. A job still running ends on its own.
    void Close();

    struct Sequence;

  private:
    template <class Run, class Done>
    bool Queue(const LivenessFlag& alive, Run run, Done done, bool decode) {
        using Result = std::decay_t<decltype(run())>;
        struct Work {
            LivenessFlag alive;
            Run run;
            Done done;
        };
        auto work = std::make_shared<Work>(Work{alive, std::move(run), std::move(done)});
        auto job = [work](const std::function<void(std::function<void()>)>& handBack) {
            auto result = std::make_shared<Result>(work->run());
            handBack([work, result] {
                if (work->alive && work->alive->load()) {
                    work->done(std::move(*result));
                }
            });
        };
        return Enqueue(std::move(job), decode);
    }

    using Job = std::function<void(const std::function<void(std::function<void()>)>&)>;
    bool Enqueue(Job job, bool decode);

    std::shared_ptr<Sequence> sequence_;
};

// On the page's worker (a decode counted among the page's decodes); with none (a host that registered
// no worker) the work runs here and now.
template <class Run, class Done>
bool PostPageWork(CPageWorker* worker, const LivenessFlag& alive, Run run, Done done, bool decode = false) {
    if (worker == nullptr) {
        done(run());
        return true;
    }
    return decode ? worker->PostDecode(alive, std::move(run), std::move(done))
                  : worker->Post(alive, std::move(run), std::move(done));
}
template <class Run, class Done>
bool PostPageDecode(CPageWorker* worker, const LivenessFlag& alive, Run run, Done done) {
    return PostPageWork(worker, alive, std::move(run), std::move(done), true);
}

}  // namespace Avcore

FOUNDATION_TYPE_NAME(class, Avcore::CPageWorker);
