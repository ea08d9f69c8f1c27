#pragma once
// The answer a device's login or logout on its worker gives later, on the component thread:
// answer(result) runs only while the holder's flag is up; the device client releases it either way.
#include <utility>

#include "interfaces/DeviceCallLater.h"
#include "interfaces/IDeviceAnswer.h"

namespace Partsdeck {

namespace Detail {

template <class AnswerFn>
class DeviceAnswerLater final : public IDeviceAnswer {
  public:
    DeviceAnswerLater(DeviceCallAlive alive, AnswerFn answer)
        : alive_(std::move(alive)), answer_(std::move(answer)) {}

    void Answer(int result) override {
        if (alive_->load()) {
            answer_(result);
        }
    }
    void Release() override { delete this; }

  private:
    DeviceCallAlive alive_;
    AnswerFn answer_;
};

}  // namespace Detail

template <class AnswerFn>
IDeviceAnswer* MakeDeviceAnswer(const DeviceCallAlive& alive, AnswerFn answer) {
    return new Detail::DeviceAnswerLater<AnswerFn>(alive, std::move(answer));
}

}  // namespace Partsdeck
