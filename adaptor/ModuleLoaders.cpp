// What Tilebridge puts in the registrar at load time: the loaders of its objects, the adaptor first
// (the playback and analysis-shape objects find it when the interfaces are instantiated).
#include "adaptor/CPlayback.h"
#include "adaptor/CRegionClip.h"
#include "adaptor/CTilebridge.h"
#include "adaptor/CVideoAnalyse.h"
#include "framework/ImplObjectLoader.h"

namespace Tilebridge {

FOUNDATION_REGISTER_IMPL_OBJECT(CTilebridge);
FOUNDATION_REGISTER_IMPL_OBJECT(CPlayback);
FOUNDATION_REGISTER_IMPL_OBJECT(CRegionClip);
FOUNDATION_REGISTER_IMPL_OBJECT(CVideoAnalyse);

}  // namespace Tilebridge
