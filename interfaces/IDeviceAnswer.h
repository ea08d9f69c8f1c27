#pragma once
// What a device's login or logout that runs on the device's worker answers its caller with, later, on
// the component thread: a login its error code (0: logged in), a logout true (1). Handed to the device
// client, which owns it from then on: Answer at most once, then Release. A client that goes (the page
// closed) releases it without an answer.
namespace Partsdeck {

class IDeviceAnswer {
  public:
    virtual void Answer(int result) = 0;
    virtual void Release() = 0;

  protected:
    ~IDeviceAnswer() = default;
};

}  // namespace Partsdeck
