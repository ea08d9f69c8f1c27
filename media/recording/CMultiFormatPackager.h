#pragma once
// The "mp4", "ps" and "ts" packager: the bytes go into a play-library port of its own that decodes
// nothing and writes the container.
#include <string>

#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "interfaces/ILocalFileSystemSet.h"
#include "media/recording/CRecordPackagerFactory.h"
#include "media/recording/IRecordPackager.h"

namespace Avcore {

class CMultiFormatPackager final : public IRecordPackager {
  public:
    CMultiFormatPackager(const ComponentContext* context, int containerCode);
    ~CMultiFormatPackager() override;

    bool Open(const char* directory, const char* fileName) override;
    bool Close(bool keep) override;
    // 0 for no data; otherwise the play library's last answer (1 accepted) after up to 20 tries.
    int Write(const unsigned char* data, int length) override;
    bool IsWholeWrite(int answer, int) const override { return answer == 1; }

    static bool RegisterNames(RecordPackagerFactory& factory);

  private:
    bool OpenPort();

    Foundation::CSharedPtr<Partsdeck::ILocalFileSystemSet> files_;
    ComponentContext context_{};
    int port_ = 0;
    int containerCode_ = 0;
    bool running_ = false;
    bool claimed_ = false;  // path_ is held in the writing registry
    std::string path_;
};

}  // namespace Avcore
