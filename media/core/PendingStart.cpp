#include "media/core/PendingStart.h"

#include <utility>

namespace Avcore {

PendingStart::PendingStart(Finish finish) : finish_(std::move(finish)) {
    answer_.alive = alive_;
    answer_.done.bind(this, &PendingStart::OnDone);
}

PendingStart::~PendingStart() {
    alive_->store(false);
}

void PendingStart::Cancel(int failure) {
    OnDone(failure, nullptr);
}

void PendingStart::OnDone(int result, const char* text) {
    if (!alive_->exchange(false)) {
        return;
    }
    // The holder may let this object go from inside finish: nothing of it is used after the call.
    Finish finish = std::move(finish_);
    if (finish) {
        finish(result, text);
    }
}

}  // namespace Avcore
