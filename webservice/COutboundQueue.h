#pragma once
// The bytes waiting to go out on one connection, as whole units (one WebSocket frame, one HTTP
// reply, which may end in the bytes of an open file). Any thread may queue. The connection's
// reactor event writes what waits; a unit queued while nothing waits and nobody writes may be
// written at once by the queuing thread (when the connection allows it: a plain socket whose
// send never blocks), and what the stream does not take then waits for the reactor. One writer
// at a time, so units never interleave and a unit is never cut: one that has started going out
// is always finished before the next, and dropping the queue never drops a started unit.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/SendRound.h"
#include "webservice/CFileBody.h"

namespace HttpServer {

class IHttpSteam;
class CWriteBehind;

class COutboundQueue : private platform::SendRound::IMember {
  public:
    enum class PushResult {
        Queued,
        Overflow,  // the limit was passed: nothing more is taken but a last unit (PushLast)
        Refused,   // the queue is closed, or its last unit was queued already
    };
    enum class FlushResult {
        Drained,   // everything went out; the queue takes more
        Blocked,   // the stream takes no more now; the write wake-up stays armed
        Finished,  // the last unit went out: the connection may be shut down
        Failed,    // the stream failed, or the queue was closed
    };

    explicit COutboundQueue(size_t limitBytes);
    ~COutboundQueue();

    // Called, under the queue's lock, with true when bytes wait and no writer is due (arm the socket
    // for writing) and with false once the queue is drained. Must not call back into the queue.
    void SetWriteWakeup(std::function<void(bool wanted)> wakeup);
    // The connection's stream when it is a plain socket in non-blocking mode: a queuing thread may
    // then write it itself while nothing waits, and file bytes go from the file to the socket
    // without passing through memory here. Null (the default) leaves every write to the reactor
    // and reads file bytes before sending them. Set before any unit is queued.
    void SetDirectStream(IHttpSteam* stream);
    // With a direct stream: a queuing thread that has messages of its own waiting (the component
    // thread under load) hands its write to `writeBehind` instead of making it. Set before any
    // unit is queued.
    void SetWriteBehind(CWriteBehind* writeBehind);
    // Makes the write handed over; called by the write-behind thread.
    void WriteBehind();

    // Queues one unit: the bytes, then the file's, when one is given. A unit that would take the
    // queue past its limit while other units wait is refused with Overflow, and from then on only
    // PushLast is taken. A kept unit (the handshake reply) is never dropped: what follows it
    // depends on it.
    PushResult Push(std::string unit, bool kept = false, CFileBody file = CFileBody());
    // Queues the connection's last unit (a close frame, an error reply): the units that have not
    // started are dropped first. False when the queue is closed or has its last unit already.
    bool PushLast(std::string unit);

    // Writes what the stream takes now. The caller is the connection's only writer.
    FlushResult Flush(IHttpSteam& stream);

    // Drops every unit and takes nothing more; the write wake-up is never called again. Returns
    // once a write of a queuing thread in progress has ended, so the stream may go after it.
    void Close();

    bool HasLast();
    bool Overflowed();
    size_t QueuedBytes();

  private:
    struct Unit {
        std::string bytes;
        bool kept;
        CFileBody file;
        bool dropped = false;  // left in place, so the unit being written never moves
        size_t Size() const { return bytes.size() + file.Size(); }
    };

    // The send round the queue joined has closed: what it kept goes out now, with one send.
    void RoundClosed() override;
    // Writes, or hands to the writer thread, what the round kept; ends the round's hold on the turn.
    void writeGatheredLocked(std::unique_lock<std::mutex>& lock);
    void dropUnstartedLocked();
    void armSocketLocked(bool wanted);
    // Makes the calling thread the writer of a unit of its own: the reactor leaves the stream alone.
    void claimDirectLocked();
    // Writes the claimed units from the calling thread; what the stream does not take is queued in
    // front.
    void writeDirectLocked(std::unique_lock<std::mutex>& lock, std::vector<Unit> units);
    // Sends what `units` hold from `offset` on (counted over all of them); a count as the stream's
    // send gives it.
    int sendPart(IHttpSteam& stream, const std::vector<Unit>& units, size_t offset) const;
    int sendPart(IHttpSteam& stream, const Unit& unit, size_t offset) const;
    // Several units of bytes with one send on a socket, from `offset` on.
    int sendGathered(IHttpSteam& stream, const std::vector<Unit>& units, size_t offset) const;

    std::mutex mutex_;
    std::condition_variable directDone_;
    std::deque<Unit> units_;
    size_t frontSent_ = 0;  // bytes of the front unit already written
    size_t queuedBytes_ = 0;
    size_t limitBytes_;
    bool writing_ = false;        // the writer sends from the front unit outside the lock
    bool writingDirect_ = false;  // a queuing thread sends a unit of its own outside the lock
    bool gathering_ = false;      // the units wait for the close of a send round that holds the turn
    bool writerDue_ = false;      // the socket is armed, or a writer is running
    bool socketArmed_ = false;    // the wake-up was last called with true
    bool last_ = false;
    bool overflowed_ = false;
    bool closed_ = false;
    IHttpSteam* directStream_ = nullptr;
    CWriteBehind* writeBehind_ = nullptr;
    std::vector<Unit> behind_;  // the units claimed for the write-behind thread
    std::function<void(bool)> wakeup_;
};

}  // namespace HttpServer
