#pragma once
// What the dav and jpg packagers share: the bytes go to the file unchanged through the host's file
// service. Each packager decides what Close does with the file.
#include <cstdio>
#include <string>

#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "interfaces/ICustomerInfoSet.h"
#include "interfaces/ILocalFileSystemSet.h"
#include "media/recording/IRecordPackager.h"

namespace Avcore {

class CFilePackager : public IRecordPackager {
  public:
    explicit CFilePackager(const ComponentContext* context);
    ~CFilePackager() override;

    bool Open(const char* directory, const char* fileName) override;
    int Write(const unsigned char* data, int length) override;

  protected:
    // Closes an open file; false when there was none or its bytes did not all reach the disk (a
    // failed flush or close, or a file shorter than what was written). `size`: its size before the
    // close, -1 when unknown.
    bool CloseFile(long& size);
    // Deletes the file of the last Open, when there was one.
    void DeleteFile();

    Foundation::CSharedPtr<Partsdeck::ILocalFileSystemSet> files_;
    Foundation::CSharedPtr<Partsdeck::ICustomerInfoSet> customerInfo_;
    FILE* file_ = nullptr;
    long written_ = 0;  // bytes the file service took since the open
    ComponentContext context_{};
    std::string path_;
};

}  // namespace Avcore
