#include "media/recording/CRecordTranscoderFactory.h"

#include "media/recording/CDavRecordTranscoder.h"
#include "media/recording/CMultiFormatTranscoder.h"

namespace Avcore {

RecordTranscoderFactory& CRecordTranscoderFactory() {
    // Registered as the table is made: see CRecordPackagerFactory.
    static RecordTranscoderFactory table;
    static const bool filled =
        CDavRecordTranscoder::RegisterNames(table) && CMultiFormatTranscoder::RegisterNames(table);
    (void)filled;
    return table;
}

}  // namespace Avcore
