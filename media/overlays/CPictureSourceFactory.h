#pragma once
// The magnifier's picture sources by name: "NUC" (a raw thermal frame from the device) and
// "Picture" (a caption drawn onto a picture file). Creators take (context, node index, device login
// handle, channel); an unknown name gives null.
#include "framework/ComponentContext.h"
#include "media/core/utils/CNamedFactory.h"
#include "media/overlays/IPictureSource.h"

namespace Avcore {

using PictureSourceFactory = CNamedFactory<IPictureSource, const ComponentContext*, int, int, int>;

// The process-wide table, filled with both sources on first use.
PictureSourceFactory& CPictureSourceFactory();

}  // namespace Avcore
