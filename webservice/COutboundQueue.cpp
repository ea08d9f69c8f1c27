#include "webservice/COutboundQueue.h"

#include <algorithm>
#include <climits>
#include <utility>

#include "webservice/IHttpSteam.h"

namespace HttpServer {

COutboundQueue::COutboundQueue(size_t limitBytes) : limitBytes_(limitBytes) {}

void COutboundQueue::SetWriteWakeup(std::function<void(bool wanted)> wakeup) {
    std::lock_guard<std::mutex> lock(mutex_);
    wakeup_ = std::move(wakeup);
}

void COutboundQueue::armSocketLocked(bool wanted) {
    if (wanted == socketArmed_ || closed_) {
        return;
    }
    socketArmed_ = wanted;
    if (wakeup_) {
        wakeup_(wanted);
    }
}

COutboundQueue::PushResult COutboundQueue::Push(std::string unit, bool kept) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (closed_ || last_ || overflowed_) {
        return closed_ || last_ ? PushResult::Refused : PushResult::Overflow;
    }
    if (unit.empty()) {
        return PushResult::Queued;
    }
    if (!units_.empty() && queuedBytes_ + unit.size() > limitBytes_) {
        overflowed_ = true;
        return PushResult::Overflow;
    }
    queuedBytes_ += unit.size();
    units_.push_back(Unit{std::move(unit), kept});
    if (!writerDue_) {
        writerDue_ = true;
        armSocketLocked(true);
    }
    return PushResult::Queued;
}

void COutboundQueue::dropUnstartedLocked() {
    const bool frontStarted = frontSent_ > 0 || writing_;
    for (size_t i = frontStarted ? 1 : 0; i < units_.size(); ++i) {
        Unit& unit = units_[i];
        if (!unit.kept && !unit.dropped) {
            unit.dropped = true;
            queuedBytes_ -= unit.bytes.size() - (i == 0 ? frontSent_ : 0);
        }
    }
}

bool COutboundQueue::PushLast(std::string unit) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (closed_ || last_) {
        return false;
    }
    dropUnstartedLocked();
    last_ = true;
    queuedBytes_ += unit.size();
    units_.push_back(Unit{std::move(unit), true});
    if (!writerDue_) {
        writerDue_ = true;
        armSocketLocked(true);
    }
    return true;
}

COutboundQueue::FlushResult COutboundQueue::Flush(IHttpSteam& stream) {
    std::unique_lock<std::mutex> lock(mutex_);
    writerDue_ = true;  // while this runs, pushes need no wake-up: the loop below sees them
    for (;;) {
        if (closed_) {
            return FlushResult::Failed;
        }
        while (!units_.empty() && units_.front().dropped) {
            units_.pop_front();
            frontSent_ = 0;
        }
        if (units_.empty()) {
            writerDue_ = false;
            armSocketLocked(false);
            return last_ ? FlushResult::Finished : FlushResult::Drained;
        }
        // Deque elements stay in place while others are pushed behind them, and the front is not
        // dropped while writing_ is set, so it can be sent outside the lock.
        const std::string& front = units_.front().bytes;
        const char* data = front.data() + frontSent_;
        const int length = static_cast<int>(std::min<size_t>(front.size() - frontSent_, INT_MAX));
        writing_ = true;
        lock.unlock();
        const int sent = stream.send(data, length);
        lock.lock();
        writing_ = false;
        if (closed_) {
            units_.clear();
            queuedBytes_ = 0;
            return FlushResult::Failed;
        }
        if (sent < 0) {
            return FlushResult::Failed;
        }
        if (sent == 0) {
            armSocketLocked(true);
            return FlushResult::Blocked;
        }
        frontSent_ += static_cast<size_t>(sent);
        queuedBytes_ -= static_cast<size_t>(sent);
        if (frontSent_ == units_.front().bytes.size()) {
            units_.pop_front();
            frontSent_ = 0;
        }
    }
}

void COutboundQueue::Close() {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
    if (!writing_) {
        units_.clear();
        queuedBytes_ = 0;
        frontSent_ = 0;
    }
}

bool COutboundQueue::HasLast() {
    std::lock_guard<std::mutex> lock(mutex_);
    return last_;
}

bool COutboundQueue::Overflowed() {
    std::lock_guard<std::mutex> lock(mutex_);
    return overflowed_;
}

size_t COutboundQueue::QueuedBytes() {
    std::lock_guard<std::mutex> lock(mutex_);
    return queuedBytes_;
}

}  // namespace HttpServer
