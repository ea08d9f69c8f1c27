/*
 * Feeds a set of threads from one first-in, first-out job list. Submit pushes a job under the
 * mutex and posts the semaphore; a thread wakes, runOne pops a job and calls the stream method for
 * its kind, and finish recycles the job. A job with a stream holds a reference to it and is
 * counted in targetJobs, which is how a close job learns that other work is outstanding. Submit
 * takes freeMutex while holding mutex, so the reverse order must not be used. CreateFileThread has
 * to run before jobs are accepted, and Destroy ends the threads before it clears the list.
 */
#include "infra/tools/CFileThread.h"

#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "infra/base/CGuard.h"
#include "infra/base/CMutex.h"
#include "infra/base/CSemaphore.h"
#include "infra/base/CThreadLite.h"
#include "infra/net/CEventQueue.h"
#include "infra/net/CMessage.h"
#include "infra/net/CThreadPool.h"
#include "infra/net/NetLog.h"
#include "infra/tools/CFileStream.h"

namespace General {
namespace NetFramework {

namespace {

struct Job {
    int kind = 0;
    int argument1 = 0;
    int argument2 = 0;
    CFileStream* target = nullptr;
    Job* next = nullptr;
};

class FileThreads {
  public:
    // The list, the target counts and the thread table.
    Infra::CMutex mutex;
    // Posted once for each job, after the job is in the list, so that a woken thread can find it.
    Infra::CSemaphore semaphore{0};
    Job* head = nullptr;
    Job* tail = nullptr;
    // A stream without jobs has no key here, and a requeued job stays counted.
    std::map<CFileStream*, int> targetJobs;
    std::vector<std::unique_ptr<Infra::CThreadLite>> threads;
    bool running = false;

    Infra::CMutex freeMutex;
    Job* freeList = nullptr;

    // Prefers a used job to a new allocation; the assignment wipes the values of its last run.
    Job* newJob() {
        {
            Infra::CGuard hold(freeMutex);
            if (freeList != nullptr) {
                Job* job = freeList;
                freeList = job->next;
                *job = Job();
                return job;
            }
        }
        return new Job();
    }

    void recycle(Job* job) {
        Infra::CGuard hold(freeMutex);
        job->next = freeList;
        freeList = job;
    }

    // Under mutex.
    void pushTail(Job* job) {
        job->next = nullptr;
        if (tail == nullptr) {
            head = job;
        } else {
            tail->next = job;
        }
        tail = job;
    }

    // Under mutex.
    Job* popHead() {
        Job* job = head;
        if (job == nullptr) {
            return nullptr;
        }
        head = job->next;
        if (head == nullptr) {
            tail = nullptr;
        }
        job->next = nullptr;
        return job;
    }

    // The job keeps its reference and its count because finish has not run. The new post replaces
    // the one used up by the run just ended.
    void requeue(Job* job) {
        {
            Infra::CGuard hold(mutex);
            pushTail(job);
        }
        semaphore.post();
        // Let the job that this one waits for make progress.
        std::this_thread::yield();
    }

    void finish(Job* job) {
        // Read before recycle, since another Submit may take the recycled job and overwrite it at
        // once.
        CFileStream* target = job->target;
        if (target != nullptr) {
            Infra::CGuard hold(mutex);
            auto found = targetJobs.find(target);
            // The count goes down before Release, which may end the stream; a key left behind
            // could be mistaken for a later stream at the same address.
            if (found != targetJobs.end() && --found->second <= 0) {
                targetJobs.erase(found);
            }
        }
        recycle(job);
        if (target != nullptr) {
            target->Release();  // the reference Submit took
        }
    }

    void runIoMessage() {
        // Every such job follows its message into the queue, so one is there to take.
        SEvent* record = CMessage::IoQueue().TryPop();
        if (record != nullptr) {
            CMessage::handle_message(record);
        }
    }

    void runOne() {
        Job* job = nullptr;
        {
            Infra::CGuard hold(mutex);
            job = popHead();
        }
        // A wake-up need not bring a job, as Destroy makes extra posts to end the threads.
        if (job == nullptr) {
            return;
        }
        CFileStream* target = job->target;
        if (target == nullptr) {
            if (job->kind == CFileThread::kJobIoMessage) {
                runIoMessage();
            }
            finish(job);
            return;
        }
        CThreadPool::SetThreadModule(target);
        bool retry = false;
        // Dropping a busy write could strand an entry queued after the running writer had made its
        // list, so the job goes back to the tail.
        if (job->kind == CFileThread::kJobWrite) {
            // Only a refusal because another thread is writing the stream is retried.
            retry = target->writeOut(job->argument1, job->argument2) == CFileStream::WriteResult::kBusy &&
                    job->argument1 == 1 && job->argument2 == 0;
        } else if (job->kind == CFileThread::kJobRead) {
            target->ReadIn();
        } else if (job->kind == CFileThread::kJobClose) {
            int queued = 0;
            {
                Infra::CGuard hold(mutex);
                queued = targetJobs[target];
            }
            // The close job counts itself: with a write and a read outstanding the count is 3 and
            // it is requeued; at 1 it closes the stream.
            if (queued > 1) {
                retry = true;
            } else {
                target->CloseWhenIdle();
            }
        }
        // Cleared before finish, which may give back the last reference to the target.
        CThreadPool::SetThreadModule(nullptr);
        if (retry) {
            requeue(job);
            return;
        }
        finish(job);
    }

    void threadProc(Infra::CThreadLite* thread) {
        CThreadPool::EnterThreadModule();
        while (thread->looping()) {
            semaphore.pend();
            // Checked again after the wait, so that a thread woken for shutdown leaves without
            // taking a job.
            if (!thread->looping()) {
                break;
            }
            runOne();
        }
        CThreadPool::LeaveThreadModule();
    }
};

FileThreads& fileThreads() {
    static FileThreads* threads = new FileThreads();
    return *threads;
}

}  // namespace

int CFileThread::CreateFileThread(unsigned processors) {
    FileThreads& all = fileThreads();
    Infra::CGuard hold(all.mutex);
    unsigned total = 2 * processors;
    for (unsigned i = 0; i < total; ++i) {
        auto thread = std::make_unique<Infra::CThreadLite>(
            Infra::CThreadLite::ThreadProc(&all, &FileThreads::threadProc), "NetFramework::FileThread",
            Infra::CThread::kNormalPriority);
        if (!thread->createThread()) {
            NET_LOG(2, "createThread failed, threadnum:%u, seq:%u\n", total, i);
            continue;
        }
        all.threads.push_back(std::move(thread));
    }
    // One started thread is enough to accept jobs. With 4 processors 8 threads are tried, and if
    // one fails the other 7 serve the list.
    all.running = !all.threads.empty();
    return 0;
}

// The result is 0 even when no job was queued; a caller that must know asks Running first, as
// RequestClose does.
int CFileThread::Submit(CFileStream* target, int kind, int argument1, int argument2) {
    FileThreads& all = fileThreads();
    {
        Infra::CGuard hold(all.mutex);
        if (!all.running) {
            return 0;
        }
        Job* job = all.newJob();
        job->kind = kind;
        job->argument1 = argument1;
        job->argument2 = argument2;
        job->target = target;
        if (target != nullptr) {
            target->AddRef();  // kept alive until its job is done
            ++all.targetJobs[target];
        }
        all.pushTail(job);
    }
    all.semaphore.post();
    return 0;
}

void CFileThread::Destroy() {
    FileThreads& all = fileThreads();
    std::vector<std::unique_ptr<Infra::CThreadLite>> threads;
    {
        Infra::CGuard hold(all.mutex);
        // From here on Submit queues nothing, and the swap makes this call the sole owner of the
        // threads.
        all.running = false;
        threads.swap(all.threads);
    }
    for (auto& thread : threads) {
        thread->cancelThread();
    }
    // One post for each thread, because a thread asleep in pend cannot notice the cancel until it
    // wakes.
    for (size_t i = 0; i < threads.size(); ++i) {
        all.semaphore.post();
    }
    for (auto& thread : threads) {
        thread->destroyThread();
    }
    threads.clear();
    // Jobs nobody ran any more give their targets back.
    std::vector<Job*> left;
    {
        Infra::CGuard hold(all.mutex);
        // Jobs are collected under the lock but finished after it, because finish takes the same
        // mutex and may end a stream. The semaphore is emptied as well, so that threads started
        // later do not wake for jobs already removed.
        while (Job* job = all.popHead()) {
            left.push_back(job);
        }
        while (all.semaphore.tryPend() == 0) {
        }
    }
    for (Job* job : left) {
        all.finish(job);
    }
}

bool CFileThread::Running() {
    FileThreads& all = fileThreads();
    Infra::CGuard hold(all.mutex);
    return all.running;
}

int CFileThread::ThreadCount() {
    FileThreads& all = fileThreads();
    Infra::CGuard hold(all.mutex);
    return static_cast<int>(all.threads.size());
}

// The target serves only as a key and is not dereferenced, so the stream itself may already be
// gone.
int CFileThread::JobCount(CFileStream* target) {
    FileThreads& all = fileThreads();
    Infra::CGuard hold(all.mutex);
    auto found = all.targetJobs.find(target);
    return found == all.targetJobs.end() ? 0 : found->second;
}

}  // namespace NetFramework
}  // namespace General
