#pragma once
// The "NUC" picture source: asks the device for a raw thermal frame of the channel and writes it as
// a grey bitmap through the play library. Fetch waits for the device (up to 20 s) on the caller's
// thread; FetchLater asks it on the device's worker and writes the bitmap when it is back.
#include <string>
#include <vector>

#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "interfaces/IDeviceCall.h"
#include "interfaces/IRemoteDeviceMgrSet.h"
#include "media/overlays/IPictureSource.h"

namespace Avcore {

class CPictureFromNUC : public IPictureSource {
  public:
    static constexpr int kReceiveSize = 1048576;
    static constexpr int kReplySize = 1024;
    // Larger frames than this are refused; the receive buffer holds far less anyway.
    static constexpr int kMaxSide = 8192;

    CPictureFromNUC(const ComponentContext* context, int nodeIndex, int loginHandle, int channel);

    const char* GetName() override { return "NUC"; }
    // Writes the frame to `path` and answers its width and height; false when the device fails,
    // the reply is not a frame description, or the frame is larger than the bytes received.
    bool Fetch(const char* path, int& width, int& height) override;
    void FetchLater(const char* path, const Partsdeck::DeviceCallAlive& alive, Fetched done) override;
    bool SetSource(const char*, const char*) override { return false; }

  private:
    // What the device sent: its reply text and the frame's bytes.
    struct Frame {
        bool answered = false;
        std::string reply;
        std::vector<char> bytes;
    };
    // The device's part, on whichever thread the line runs: nothing of this object is touched.
    static Frame FetchFrame(Partsdeck::IDeviceLine& line, int channel);
    bool WriteFrame(const Frame& frame, const char* path, int& width, int& height);

    ComponentContext context_{};
    Foundation::CSharedPtr<Partsdeck::IRemoteDeviceMgrSet> devices_;
    int nodeIndex_;
    int loginHandle_;
    int channel_;
    std::string text_;
};

}  // namespace Avcore
