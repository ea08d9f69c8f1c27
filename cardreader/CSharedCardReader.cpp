/*
 * Keeps two sets of pages under one mutex: holders_, which keep the reader open, and readers_,
 * which keep the polls running. A page opens the reader and calls Hold, or gets it from Join, then
 * starts reading and collects its numbers with TakeNumbers. Polls that are stopped move to
 * stopping_ until they have finished, so stopping need not wait for them.
 */
#include "cardreader/CSharedCardReader.h"

#include <utility>

namespace CardIssuer {

CSharedCardReader& CSharedCardReader::Instance() {
    static CSharedCardReader shared;
    return shared;
}

ICardReaderOP* CSharedCardReader::Join(Page page) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (reader_ == nullptr || holders_.empty()) {
        return nullptr;
    }
    holders_.insert(page);
    return reader_;
}

void CSharedCardReader::Hold(Page page, ICardReaderOP& reader) {
    std::lock_guard<std::mutex> lock(mutex_);
    reader_ = &reader;
    holders_.insert(page);
}

void CSharedCardReader::Leave(Page page) {
    std::lock_guard<std::mutex> lock(mutex_);
    readers_.erase(page);
    // Someone else still holds the reader, or this page never did: the reader stays open, and the
    // polls end only if no page reads any more.
    if (holders_.erase(page) == 0 || !holders_.empty()) {
        if (readers_.empty()) {
            StopPollsLocked(false);
        }
        return;
    }
    readers_.clear();
    StopPollsLocked(true);
    // Cleared last, because StopPollsLocked may still need the pointer to close the reader.
    reader_ = nullptr;
}

void CSharedCardReader::StartReading(Page page, ICardReaderOP& reader, std::chrono::milliseconds interval) {
    std::lock_guard<std::mutex> lock(mutex_);
    // With only A reading, a new start by A restarts the polls, while a start by B keeps them, and
    // B's reader and interval arguments go unused.
    const bool alone = readers_.empty() || (readers_.size() == 1 && readers_.count(page) == 1);
    readers_[page].clear();
    if (alone || !polls_) {
        StopPollsLocked(false);
        polls_ = std::make_unique<CCardReadThread>(reader, interval);
    }
}

void CSharedCardReader::StopReading(Page page) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (readers_.erase(page) == 0 || !readers_.empty()) {
        return;
    }
    StopPollsLocked(false);
}

std::vector<std::string> CSharedCardReader::TakeNumbers(Page page) {
    std::lock_guard<std::mutex> lock(mutex_);
    ForgetFinishedPollsLocked();
    // Whichever page asks first has the thread's new numbers copied to every reading page, so B
    // still finds a number that A's call fetched.
    ShareNumbersLocked();
    auto found = readers_.find(page);
    return found == readers_.end() ? std::vector<std::string>{} : std::exchange(found->second, {});
}

void CSharedCardReader::EndStoppedPolls() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Destroying the threads is what waits for them. The mutex is held meanwhile, so calls from
    // other pages wait too.
    stopping_.clear();
}

void CSharedCardReader::ShareNumbersLocked() {
    if (!polls_) {
        return;
    }
    for (const std::string& number : polls_->TakeNumbers()) {
        for (auto& [page, numbers] : readers_) {
            numbers.push_back(number);
        }
    }
}

void CSharedCardReader::StopPollsLocked(bool closeReader) {
    if (polls_) {
        stopping_.push_back(std::move(polls_));
    }
    bool handedOver = false;
    for (auto stopped = stopping_.rbegin(); stopped != stopping_.rend(); ++stopped) {
        // Stop comes first in the expression so that it runs for each thread, even after one has
        // taken over the close.
        handedOver = (*stopped)->Stop(closeReader) || handedOver;
    }
    if (closeReader && !handedOver && reader_ != nullptr) {
        // No thread took over the close, so it happens here. The reader lock is taken inside
        // mutex_; taking the two in the opposite order elsewhere could deadlock.
        std::lock_guard<std::mutex> hold(CCardReadThread::ReaderLock());
        reader_->Close();
    }
    ForgetFinishedPollsLocked();
}

void CSharedCardReader::ForgetFinishedPollsLocked() {
    std::erase_if(stopping_,
                  [](const std::unique_ptr<CCardReadThread>& stopped) { return stopped->Finished(); });
}

}  // namespace CardIssuer
