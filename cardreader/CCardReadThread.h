#pragma once
// The polls of a reading card reader, on a thread of their own: a poll's report read and its writes
// may each wait up to 500 ms for a reader that does not answer, and the component thread must not
// wait with them. Every interval the thread asks the reader for its card; a new card is beeped at
// once and kept until the component thread takes it. The reader is process-wide: every call on it,
// from this thread or the component thread, holds ReaderLock().
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cardreader/ICardReaderOP.h"

namespace CardIssuer {

class CCardReadThread {
  public:
    CCardReadThread(ICardReaderOP& reader, std::chrono::milliseconds interval);
    // Stops the polls and waits for the one in progress.
    ~CCardReadThread();
    CCardReadThread(const CCardReadThread&) = delete;
    CCardReadThread& operator=(const CCardReadThread&) = delete;

    // Ends the polls after the one in progress. With closeReader, the thread closes the reader once
    // that poll is done; false when no poll is in progress or to come, and the caller closes the
    // reader itself (no poll follows).
    bool Stop(bool closeReader);
    // The new numbers since the last take, in the order they were read.
    std::vector<std::string> TakeNumbers();
    // The thread has ended: destroying it waits for nothing.
    bool Finished() const;

    static std::mutex& ReaderLock();

  private:
    void Run();
    void PollOnce();

    ICardReaderOP& reader_;
    const std::chrono::milliseconds interval_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    bool polling_ = false;
    bool closeReader_ = false;
    bool finished_ = false;
    std::vector<std::string> numbers_;
    std::string lastReported_;  // the thread's own
    std::thread thread_;        // last: starts once the rest is made
};

}  // namespace CardIssuer
