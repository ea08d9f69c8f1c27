#pragma once
// The media renderers by item type: "CheckBox", "Picture", "PlainText" and "SolidBox". Each
// creator takes the component context; an unknown type gives null.
#include "framework/ComponentContext.h"
#include "media/core/utils/CNamedFactory.h"
#include "media/overlays/IMediaRender.h"

namespace Avcore {

using MediaRenderFactory = CNamedFactory<IMediaRender, const ComponentContext*>;

// The process-wide table, filled with the four renderers on first use.
MediaRenderFactory& CMediaRenderFactory();

}  // namespace Avcore
