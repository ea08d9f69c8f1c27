#pragma once
// Geographic TIFF pictures and calibration of an outside parser.
// Registered empty under the object name "".

#include "framework/FastDelegate.h"
#include "framework/TypeName.h"
#include "interfaces/types/wpRect.h"

namespace Partsdeck {

struct ITIFFParserSet {
    // 0: (TIFF path, width, height)
    fastdelegate::FastDelegate3<const char*, int*, int*, bool> GetImageSize;
    // 1: (TIFF path, out path, "JPEG", width, height, "")
    fastdelegate::FastDelegate6<const char*, const char*, const char*, int, int, const char*, bool>
        ConvertImage;
    // 2: (node, config)
    fastdelegate::FastDelegate2<int, const char*, const char*> AlgCalibrate;
    // 3
    fastdelegate::FastDelegate2<int, const char*, const char*> CheckAlgCalibrate;
    // 4
    fastdelegate::FastDelegate2<int, const char*, const char*> VerifyCalibrate;
    // 5: (path)
    fastdelegate::FastDelegate1<const char*, int> SaveAlgLog;
    // 6: (TIFF path, picture rect, longitude, latitude, x, y)
    fastdelegate::FastDelegate6<const char*, wpRect, double, double, float*, float*, bool> GeoToGrid;
    // 7: (TIFF path, picture rect, x, y, longitude, latitude)
    fastdelegate::FastDelegate6<const char*, wpRect, float, float, double*, double*, bool> GridToGeo;
};
static_assert(sizeof(ITIFFParserSet) == 8 * sizeof(fastdelegate::FastDelegate0<>));

}  // namespace Partsdeck

FOUNDATION_TYPE_NAME(struct, Partsdeck::ITIFFParserSet);
