#include "webservice/COutboundQueue.h"

#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <utility>

#include "platform/ThreadMessages.h"
#include "platform/WatchForChange.h"
#include "webservice/CWriteBehind.h"
#include "webservice/IHttpSteam.h"
#include "platform/StaticTls.h"

namespace HttpServer {
namespace {

constexpr size_t kFileChunk = 64 * 1024;
// What a send round keeps of one connection before it writes without waiting for the close.
constexpr size_t kMostGathered = 64 * 1024;

// A socket call's count as the stream interface gives it: 0 for "would block", -1 for a failure.
int StreamCount(ssize_t count) {
    if (count >= 0) {
        return static_cast<int>(count);
    }
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? 0 : -1;
}

// A thread with messages waiting behind this one (the component thread under load) hands its
// write over: a loopback send costs it more than the reply it just made, and the messages behind
// would wait for it.
bool BusyWithPostedMessages() {
    return platform::ThreadMessages::currentThreadHasPostedWaiting();
}

int ClampedLength(size_t length) {
    return static_cast<int>(std::min<size_t>(length, INT_MAX));
}

}  // namespace

COutboundQueue::COutboundQueue(size_t limitBytes) : limitBytes_(limitBytes) {}

COutboundQueue::~COutboundQueue() {
    Close();  // waits for a write handed over, which still points here
}

void COutboundQueue::SetWriteWakeup(std::function<void(bool wanted)> wakeup) {
    std::lock_guard<std::mutex> lock(mutex_);
    wakeup_ = std::move(wakeup);
}

void COutboundQueue::SetDirectStream(IHttpSteam* stream) {
    std::lock_guard<std::mutex> lock(mutex_);
    directStream_ = stream;
}

void COutboundQueue::SetWriteBehind(CWriteBehind* writeBehind) {
    std::lock_guard<std::mutex> lock(mutex_);
    writeBehind_ = writeBehind;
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

int COutboundQueue::sendPart(IHttpSteam& stream, const Unit& unit, size_t offset) const {
    const bool socket = &stream == directStream_;
    if (offset < unit.bytes.size()) {
        const char* data = unit.bytes.data() + offset;
        const size_t length = unit.bytes.size() - offset;
        if (socket && unit.file.IsOpen()) {
            // The file's bytes follow at once: the header waits for them instead of leaving alone.
            return StreamCount(::send(stream.getHandle(), data, length, MSG_NOSIGNAL | MSG_MORE));
        }
        return stream.send(data, ClampedLength(length));
    }
    const size_t fileOffset = offset - unit.bytes.size();
    const size_t length = unit.file.Size() - fileOffset;
    if (socket) {
        off_t position = static_cast<off_t>(fileOffset);
        const ssize_t sent = ::sendfile(stream.getHandle(), unit.file.Descriptor(), &position, length);
        // A file that ends early (it shrank after its length went out) cannot be finished.
        return sent == 0 ? -1 : StreamCount(sent);
    }
    PP_THREAD_LOCAL std::string chunk(kFileChunk, '\0');
    const ssize_t got = ::pread(unit.file.Descriptor(), chunk.data(), std::min(length, chunk.size()),
                                static_cast<off_t>(fileOffset));
    if (got <= 0) {
        return -1;
    }
    return stream.send(chunk.data(), static_cast<int>(got));
}

int COutboundQueue::sendPart(IHttpSteam& stream, const std::vector<Unit>& units, size_t offset) const {
    if (units.size() > 1 && stream.getHandle() >= 0) {
        return sendGathered(stream, units, offset);
    }
    for (const Unit& unit : units) {
        if (offset < unit.Size()) {
            return sendPart(stream, unit, offset);
        }
        offset -= unit.Size();
    }
    return 0;
}

int COutboundQueue::sendGathered(IHttpSteam& stream, const std::vector<Unit>& units, size_t offset) const {
    constexpr size_t kMostPieces = 64;
    iovec pieces[kMostPieces];
    size_t count = 0;
    for (const Unit& unit : units) {
        if (count == kMostPieces) {
            break;
        }
        if (offset >= unit.bytes.size()) {
            offset -= unit.bytes.size();
            continue;
        }
        pieces[count].iov_base = const_cast<char*>(unit.bytes.data() + offset);
        pieces[count].iov_len = unit.bytes.size() - offset;
        ++count;
        offset = 0;
    }
    msghdr message{};
    message.msg_iov = pieces;
    message.msg_iovlen = count;
    return StreamCount(::sendmsg(stream.getHandle(), &message, MSG_NOSIGNAL));
}

COutboundQueue::PushResult COutboundQueue::Push(std::string unit, bool kept, CFileBody file) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (closed_ || last_ || overflowed_) {
        return closed_ || last_ ? PushResult::Refused : PushResult::Overflow;
    }
    Unit entry{std::move(unit), kept, std::move(file)};
    const size_t size = entry.Size();
    if (size == 0) {
        return PushResult::Queued;
    }
    if (!units_.empty() && queuedBytes_ + size > limitBytes_) {
        overflowed_ = true;
        return PushResult::Overflow;
    }
    if (directStream_ != nullptr && units_.empty() && !writerDue_) {
        if (!entry.file.IsOpen() && platform::SendRound::Join(this)) {
            // The round holds the turn: what comes meanwhile, from any thread, waits behind this
            // unit and goes out with it when the round closes.
            writerDue_ = true;
            gathering_ = true;
        } else {
            claimDirectLocked();
            std::vector<Unit> units;
            units.push_back(std::move(entry));
            if (writeBehind_ != nullptr && BusyWithPostedMessages()) {
                behind_ = std::move(units);
                lock.unlock();
                writeBehind_->Hand(this);
                return PushResult::Queued;
            }
            writeDirectLocked(lock, std::move(units));
            return PushResult::Queued;
        }
    }
    queuedBytes_ += size;
    units_.push_back(std::move(entry));
    if (!writerDue_) {
        writerDue_ = true;
        armSocketLocked(true);
    } else if (gathering_ && queuedBytes_ >= kMostGathered) {
        // A round that sends a lot (a call that fires many events) writes as it goes: the queue
        // keeps no more than a socket takes at once.
        writeGatheredLocked(lock);
    }
    return PushResult::Queued;
}

void COutboundQueue::claimDirectLocked() {
    // Nothing waits and no writer is due: the claiming thread is the writer until its sends
    // return. The reactor's Flush meanwhile leaves the stream alone, and units queued behind wait.
    writerDue_ = true;
    writingDirect_ = true;
}

void COutboundQueue::RoundClosed() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (gathering_) {
        writeGatheredLocked(lock);
    }
}

void COutboundQueue::writeGatheredLocked(std::unique_lock<std::mutex>& lock) {
    gathering_ = false;
    if (closed_) {
        return;
    }
    // Nothing of these has started: the turn was held since the first of them came. The last unit
    // and file bytes are left to the reactor, which ends the connection after the last.
    std::vector<Unit> units;
    while (!units_.empty() && !units_.front().file.IsOpen() && !(last_ && units_.size() == 1)) {
        Unit& front = units_.front();
        if (!front.dropped) {
            queuedBytes_ -= front.Size();
            units.push_back(std::move(front));
        }
        units_.pop_front();
    }
    if (units.empty()) {
        writerDue_ = !units_.empty();
        if (writerDue_) {
            armSocketLocked(true);
        }
        return;
    }
    writingDirect_ = true;
    // Other pages' calls wait behind this write on a busy machine: a writer thread makes it. On a
    // quiet one the handing over costs more than the write.
    if (writeBehind_ != nullptr && platform::SendRound::OthersWaiting() && !platform::WatchingNow()) {
        behind_ = std::move(units);
        lock.unlock();
        writeBehind_->Hand(this);
        lock.lock();
        return;
    }
    writeDirectLocked(lock, std::move(units));
}

void COutboundQueue::WriteBehind() {
    std::unique_lock<std::mutex> lock(mutex_);
    std::vector<Unit> units = std::move(behind_);
    behind_.clear();
    writeDirectLocked(lock, std::move(units));
}

void COutboundQueue::writeDirectLocked(std::unique_lock<std::mutex>& lock, std::vector<Unit> units) {
    if (closed_) {
        writingDirect_ = false;
        directDone_.notify_all();
        return;
    }
    lock.unlock();
    size_t size = 0;
    for (const Unit& unit : units) {
        size += unit.Size();
    }
    size_t taken = 0;
    while (taken < size) {
        // A failed send leaves the rest to the reactor, whose write meets the failure and ends
        // the connection there.
        const int sent = sendPart(*directStream_, units, taken);
        if (sent <= 0) {
            break;
        }
        taken += static_cast<size_t>(sent);
    }
    lock.lock();
    writingDirect_ = false;
    directDone_.notify_all();
    if (closed_) {
        units_.clear();
        queuedBytes_ = 0;
        frontSent_ = 0;
        return;
    }
    // What the stream did not take goes in front of what came meanwhile, the first unit with what
    // of it went out already.
    size_t whole = 0;
    size_t skipped = 0;
    while (whole < units.size() && skipped + units[whole].Size() <= taken) {
        skipped += units[whole++].Size();
    }
    if (whole < units.size()) {
        for (size_t i = units.size(); i-- > whole;) {
            queuedBytes_ += units[i].Size();
            units_.push_front(std::move(units[i]));
        }
        frontSent_ = taken - skipped;
        queuedBytes_ -= frontSent_;
    }
    if (units_.empty()) {
        writerDue_ = false;
        return;
    }
    armSocketLocked(true);
}

void COutboundQueue::dropUnstartedLocked() {
    // While a queuing thread writes its own unit, the front is one that has not started.
    const bool frontStarted = frontSent_ > 0 || writing_;
    for (size_t i = frontStarted ? 1 : 0; i < units_.size(); ++i) {
        Unit& unit = units_[i];
        if (!unit.kept && !unit.dropped) {
            unit.dropped = true;
            queuedBytes_ -= unit.Size() - (i == 0 ? frontSent_ : 0);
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
    units_.push_back(Unit{std::move(unit), true, CFileBody()});
    if (!writerDue_) {
        writerDue_ = true;
        armSocketLocked(true);
    }
    return true;
}

COutboundQueue::FlushResult COutboundQueue::Flush(IHttpSteam& stream) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (writingDirect_ || gathering_) {
        // A queuing thread writes now, or holds the turn until its send round closes; it arms the
        // socket for whatever waits once it is done.
        return closed_ ? FlushResult::Failed : FlushResult::Blocked;
    }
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
        const Unit& front = units_.front();
        const size_t offset = frontSent_;
        writing_ = true;
        lock.unlock();
        const int sent = sendPart(stream, front, offset);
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
        if (frontSent_ == units_.front().Size()) {
            units_.pop_front();
            frontSent_ = 0;
        }
    }
}

void COutboundQueue::Close() {
    // A round open on this thread must not tell a queue that has gone.
    platform::SendRound::Leave(this);
    std::unique_lock<std::mutex> lock(mutex_);
    closed_ = true;
    directDone_.wait(lock, [this] { return !writingDirect_; });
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
