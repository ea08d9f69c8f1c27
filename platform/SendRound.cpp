/*
 * Keeps one thread-local record with the nesting depth and the members that joined. The SendRound
 * that raised the depth from 0 tells the members when it is destroyed; nested ones just lower the
 * depth. There is no lock, because each call touches the calling thread's record alone, so a
 * member must leave on the thread it joined on.
 */
#include "platform/SendRound.h"
#include "platform/StaticTls.h"

#include <algorithm>

namespace platform {
namespace {

struct OpenRound {
    int depth = 0;
    bool othersWaiting = false;
    std::vector<SendRound::IMember*> members;
};

OpenRound& ThisThreadsRound() {
    PP_THREAD_LOCAL OpenRound round;
    return round;
}

}  // namespace

SendRound::SendRound() : outermost_(ThisThreadsRound().depth++ == 0) {}

SendRound::~SendRound() {
    OpenRound& round = ThisThreadsRound();
    if (!outermost_) {
        --round.depth;
        return;
    }
    // Members write with the round still open: what one of them queues meanwhile on another
    // connection joins and is written in this loop too.
    for (std::size_t i = 0; i < round.members.size(); ++i) {
        // Indexed, with the size read again on each pass, because RoundClosed may join members and
        // make the vector reallocate.
        if (IMember* member = round.members[i]) {
            round.members[i] = nullptr;
            member->RoundClosed();
        }
    }
    round.members.clear();
    round.othersWaiting = false;
    --round.depth;
}

void SendRound::SetOthersWaiting(bool waiting) {
    if (outermost_) {
        ThisThreadsRound().othersWaiting = waiting;
    }
}

bool SendRound::OthersWaiting() {
    return ThisThreadsRound().othersWaiting;
}

bool SendRound::Join(IMember* member) {
    OpenRound& round = ThisThreadsRound();
    if (round.depth == 0) {
        return false;
    }
    round.members.push_back(member);
    return true;
}

void SendRound::Leave(IMember* member) {
    OpenRound& round = ThisThreadsRound();
    // Nulls the entry instead of erasing it, so positions stay valid for a closing loop that is
    // under way.
    std::replace(round.members.begin(), round.members.end(), member, static_cast<IMember*>(nullptr));
}

bool SendRound::IsOpen() {
    return ThisThreadsRound().depth > 0;
}

}  // namespace platform
