#pragma once
// The "dav" and "none" packager: the bytes as received; every non-empty file is kept whatever the
// caller's verdict, an empty one is removed.
#include "media/recording/CFilePackager.h"
#include "media/recording/CRecordPackagerFactory.h"

namespace Avcore {

class CDavRecordPacketager final : public CFilePackager {
  public:
    using CFilePackager::CFilePackager;
    bool Close(bool keep) override;

    // Puts "dav" and "none" into the packager table; false at the first refusal.
    static bool RegisterNames(RecordPackagerFactory& factory);
};

}  // namespace Avcore
