#pragma once
// The answer of a login or a logout that the device client runs on a worker, until it is given: a
// call that goes unrun releases it unanswered.
#include <utility>

#include "interfaces/IDeviceAnswer.h"

namespace Devlink {

class AnswerOwner {
  public:
    explicit AnswerOwner(Partsdeck::IDeviceAnswer* answer) : answer_(answer) {}
    AnswerOwner(AnswerOwner&& other) noexcept : answer_(std::exchange(other.answer_, nullptr)) {}
    AnswerOwner& operator=(AnswerOwner&&) = delete;
    AnswerOwner(const AnswerOwner&) = delete;
    ~AnswerOwner() {
        if (answer_ != nullptr) {
            answer_->Release();
        }
    }
    void Answer(int result) const {
        if (answer_ != nullptr) {
            answer_->Answer(result);
        }
    }

  private:
    Partsdeck::IDeviceAnswer* answer_;
};

}  // namespace Devlink
