#include "media/recording/CJPGPackager.h"

#include <new>

#include "media/recording/CRecordPackagerFactory.h"

namespace Avcore {

namespace {

IRecordPackager* CreateJpgPackager(const ComponentContext* context) {
    return new (std::nothrow) CJPGPackager(context);
}

}  // namespace

bool CJPGPackager::Close(bool keep) {
    CloseFile();
    if (!keep) {
        DeleteFile();
    }
    return true;
}

bool CJPGPackager::RegisterNames(RecordPackagerFactory& factory) {
    return factory.Register("jpg", &CreateJpgPackager);
}

}  // namespace Avcore
