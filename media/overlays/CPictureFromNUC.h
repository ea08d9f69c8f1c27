#pragma once
// The "NUC" picture source: asks the device for a raw thermal frame of the channel and writes it as
// a grey bitmap through the play library. Blocks the caller while the device answers (up to 20 s).
#include <string>

#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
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
    bool SetSource(const char*, const char*) override { return false; }

  private:
    ComponentContext context_{};
    Foundation::CSharedPtr<Partsdeck::IRemoteDeviceMgrSet> devices_;
    int nodeIndex_;
    int loginHandle_;
    int channel_;
    std::string text_;
};

}  // namespace Avcore
