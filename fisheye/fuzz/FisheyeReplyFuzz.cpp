// Fuzz target: the camera's reply to the fisheye overlay switch, as a display mode reads it (the
// region the overlay covers). The input is the device's answers, split at lines "--", one to each
// request in turn (see ScriptedDevice): the overlay is switched on and off again, each on the mode's
// own worker.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "fisheye/CFisheye.h"
#include "fisheye/CFisheyeMode.h"
#include "fisheye/CFisheyeModeFactory.h"
#include "framework/tests/HostTestKit.h"
#include "media/fuzz/ReplyFuzzHost.h"

namespace {

class Overlay {
  public:
    Overlay() {
        fisheye_ = HostTesting::RegisterShared(host_.Registries(), new Fisheye::CFisheye(host_.Context()));
        host_.Loaded();
        const int node = MediaFuzzing::kWindow;
        mode_.reset(Fisheye::CFisheyeModeFactory::Instance().Create("BkOnePano", fisheye_, &node));
        MediaFuzzing::Check(mode_ != nullptr);
    }

    void Run(const uint8_t* data, size_t size) {
        host_.Device().Load(data, size);
        mode_->SetOverlay(2);
        mode_->SetOverlay(1);
        // A third call with the state it has sends nothing: it waits for the last request.
        mode_->SetOverlay(1);
    }

  private:
    MediaFuzzing::ReplyFuzzHost host_{"fisheye-reply-fuzz"};
    Fisheye::CFisheye* fisheye_ = nullptr;
    std::unique_ptr<Fisheye::CFisheyeMode> mode_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return MediaFuzzing::FeedReaders<Overlay>(data, size);
}
