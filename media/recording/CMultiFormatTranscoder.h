#pragma once
// The "avi", "mp4", "ts" and "ps" transcoders: the playing port's demultiplexed frames go into an
// invisible port of its own, which writes the target container.
#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "interfaces/ILocalFileSystemSet.h"
#include "media/recording/CRecordTranscoderFactory.h"
#include "media/recording/IRecordTranscoder.h"

namespace Avcore {

class CMultiFormatTranscoder final : public IRecordTranscoder {
  public:
    CMultiFormatTranscoder(const ComponentContext* context, int playerId, int containerCode);
    ~CMultiFormatTranscoder() override;

    bool Start(int sourcePort, const char* path, const char* directory, const char* fileName) override;
    bool Stop() override;
    bool IsRunning() const override { return running_; }

    static bool RegisterNames(RecordTranscoderFactory& factory);

  private:
    // On the play library's thread of the source port.
    static void OnDemuxedFrame(int port, const char* data, int length, const void*, const void*, void* user);
    bool OpenOwnPort(const char* fullPath);

    ComponentContext context_{};
    bool running_ = false;
    int ownPort_ = 0;
    int sourcePort_ = 0;
    Foundation::CSharedPtr<Partsdeck::ILocalFileSystemSet> files_;
    int containerCode_ = 0;
};

}  // namespace Avcore
