/*
 * Makes one packager for both of its names, and on closing removes the file if nothing was
 * written.
 */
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
    if (file_ == nullptr) {
        return true;
    }
    long size = -1;
    const bool whole = CloseFile(size);
    // The size starts at -1, so only a reported length of exactly 0 deletes the file, after it has
    // been closed.
    if (size == 0) {
        DeleteFile();
    }
    return whole;
}

bool CDavRecordPacketager::RegisterNames(RecordPackagerFactory& factory) {
    return factory.Register("dav", &CreateDavPackager) && factory.Register("none", &CreateDavPackager);
}

}  // namespace Avcore
