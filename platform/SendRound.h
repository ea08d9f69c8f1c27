#pragma once
// A round of sends on one thread: while it is open, connections the thread queues bytes on keep
// them, and each writes what it kept with one send when the round closes. A thread that answers
// several calls of several connections in one go (the component thread) so makes one write per
// connection per round, however many replies and events it queued on each.
#include <vector>

namespace platform {

class SendRound {
  public:
    // What a connection does when the round it joined closes.
    class IMember {
      public:
        virtual void RoundClosed() = 0;

      protected:
        ~IMember() = default;
    };

    // Opens a round on the calling thread; inside an open one it is part of that one.
    SendRound();
    // Closes it: every member, in the order they joined, writes what it kept.
    ~SendRound();
    SendRound(const SendRound&) = delete;
    SendRound& operator=(const SendRound&) = delete;

    // Said before the round closes by a thread with more work waiting behind it (the component
    // thread with other pages' calls waiting): members may hand their writes to a writer thread
    // instead of making them, so that the work behind does not wait for the sends.
    void SetOthersWaiting(bool waiting);
    // While members are told: whether the round's thread has more work waiting.
    static bool OthersWaiting();

    // Joins the round open on the calling thread; false when none is open. A member joins once
    // per round: it is told only once.
    static bool Join(IMember* member);
    // Leaves it without being told (a connection that goes while the round is open).
    static void Leave(IMember* member);
    static bool IsOpen();

  private:
    bool outermost_;
};

}  // namespace platform
