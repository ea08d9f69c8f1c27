#pragma once
// Picture naming of an outside provider.
// Registered empty under the object names "", "Protocol2".

#include <cstdint>

#include "framework/FastDelegate.h"
#include "framework/TypeName.h"

namespace Partsdeck {

struct INameFormatConfigMgrSet {
    // Naming request of a downloaded picture.
    struct NameFormatRecord {
        char tempPath[260];
        char saveFolder[260];
        char namingFormat[260];
        char nameCaps[512];
        int32_t channel;  // channel + 1
    };
    static_assert(sizeof(NameFormatRecord) == 1296);

    // 0: (request, name buffer of 260)
    fastdelegate::FastDelegate2<const NameFormatRecord*, char*, bool> FormatPictureName;
    // 1: (event JSON, attachment, length, path buffer of 260)
    fastdelegate::FastDelegate4<const char*, const unsigned char*, int, char*, bool> FormatEventFileName;
    // 2: (temporary path, final path buffer of 260, show)
    fastdelegate::FastDelegate3<const char*, char*, bool, bool> PlacePicture;
    // 3: (path, six ints)
    fastdelegate::FastDelegate2<const char*, int32_t*, bool> GetPictureTime;
    // 4: (path, information block of 4704 bytes)
    fastdelegate::FastDelegate2<const char*, void*, bool> GetPictureInfo;
    // 5
    fastdelegate::FastDelegate0<> Slot5;
    // 6: (type code 3, 4 or 5)
    fastdelegate::FastDelegate1<int, const char*> GetNamingFormat;
    // 7: (time text, seconds)
    fastdelegate::FastDelegate2<const char*, int, const char*> ShiftTimeText;
    // 8: (UTC seconds)
    fastdelegate::FastDelegate1<unsigned int, const char*> FormatUtcTime;
    // 9: (picture path, first, second, cut-out path)
    fastdelegate::FastDelegate4<const char*, int, int, const char*, bool> CutOutPicture;
};
static_assert(sizeof(INameFormatConfigMgrSet) == 10 * sizeof(fastdelegate::FastDelegate0<>));

}  // namespace Partsdeck

FOUNDATION_TYPE_NAME(struct, Partsdeck::INameFormatConfigMgrSet);
