#include "media/recording/CRecordPackagerFactory.h"

#include "media/recording/CDavRecordPacketager.h"
#include "media/recording/CJPGPackager.h"
#include "media/recording/CMultiFormatPackager.h"

namespace Avcore {

RecordPackagerFactory& CRecordPackagerFactory() {
    // The packagers register as the table is made rather than from load-time code of their own
    // files: the component links this folder as a static library, which leaves unreferenced files out.
    static RecordPackagerFactory table;
    static const bool filled = CDavRecordPacketager::RegisterNames(table) &&
                               CJPGPackager::RegisterNames(table) &&
                               CMultiFormatPackager::RegisterNames(table);
    (void)filled;
    return table;
}

}  // namespace Avcore
