#pragma once
// The "jpg" packager: the bytes as received; a file the caller does not keep is removed.
#include "media/recording/CFilePackager.h"
#include "media/recording/CRecordPackagerFactory.h"

namespace Avcore {

class CJPGPackager final : public CFilePackager {
  public:
    using CFilePackager::CFilePackager;
    bool Close(bool keep) override;

    static bool RegisterNames(RecordPackagerFactory& factory);
};

}  // namespace Avcore
