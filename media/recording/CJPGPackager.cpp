/*
 * Closes a received file, deleting it unless it is kept, and registers the maker of such packagers
 * as "jpg".
 */
#include "media/recording/CJPGPackager.h"

#include <new>

#include "media/recording/CRecordPackagerFactory.h"

namespace Avcore {

namespace {

IRecordPackager* CreateJpgPackager(const ComponentContext* context) {
    // Null when memory runs out, not an exception.
    return new (std::nothrow) CJPGPackager(context);
}

}  // namespace

bool CJPGPackager::Close(bool keep) {
    const bool wasOpen = file_ != nullptr;
    long size = -1;
    // With no file open at entry the result is true, whatever CloseFile returns.
    const bool whole = CloseFile(size) || !wasOpen;
    if (!keep) {
        DeleteFile();
    }
    return whole;
}

bool CJPGPackager::RegisterNames(RecordPackagerFactory& factory) {
    return factory.Register("jpg", &CreateJpgPackager);
}

}  // namespace Avcore
