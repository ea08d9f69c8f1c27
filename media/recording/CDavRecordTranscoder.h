/*
 * Keeps the state of one recording on one port: Start sets it, and Stop, which the destructor also
 * calls, ends it.
 */
#pragma once
// The "dav" transcoder: the playing port saves its own stream unchanged.
#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "interfaces/ILocalFileSystemSet.h"
#include "media/recording/CRecordTranscoderFactory.h"
#include "media/recording/IRecordTranscoder.h"

namespace Avcore {

class CDavRecordTranscoder final : public IRecordTranscoder {
  public:
    CDavRecordTranscoder(const ComponentContext* context, int playerId);
    ~CDavRecordTranscoder() override;

    // The path goes unused; a null or empty directory or file name answers false before the port
    // is touched.
    bool Start(int sourcePort, const char* path, const char* directory, const char* fileName) override;
    bool Stop() override;
    bool IsRunning() const override { return running_; }

    static bool RegisterNames(RecordTranscoderFactory& factory);

  private:
    ComponentContext context_{};
    bool running_ = false;
    Foundation::CSharedPtr<Partsdeck::ILocalFileSystemSet> files_;
    // Means something only while running_ is true.
    int sourcePort_ = 0;
};

}  // namespace Avcore
