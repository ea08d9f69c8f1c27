#include "media/recording/CDavRecordPacketager.h"

#include <new>

#include "media/recording/CRecordPackagerFactory.h"

namespace Avcore {

namespace {

IRecordPackager* CreateDavPackager(const ComponentContext* context) {
    return new (std::nothrow) CDavRecordPacketager(context);
}

}  // namespace

bool CDavRecordPacketager::Close(bool /*keep*/) {
    const bool wasOpen = file_ != nullptr;
    const long size = CloseFile();
    if (wasOpen && size == 0) {
        DeleteFile();
    }
    return true;
}

bool CDavRecordPacketager::RegisterNames(RecordPackagerFactory& factory) {
    return factory.Register("dav", &CreateDavPackager) && factory.Register("none", &CreateDavPackager);
}

}  // namespace Avcore
