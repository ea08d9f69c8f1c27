#include "media/overlays/CMediaRenderFactory.h"

#include "media/overlays/CCheckBoxRender.h"
#include "media/overlays/CPictureRender.h"
#include "media/overlays/CPlainTextRender.h"
#include "media/overlays/CSolidBoxRender.h"

namespace Avcore {

MediaRenderFactory& CMediaRenderFactory() {
    // Filled as the table is made: the component links this folder as a static library, which would
    // leave out files that only register themselves.
    static MediaRenderFactory table;
    static const bool filled = table.Register("CheckBox", &CCheckBoxRender::Create) &&
                               table.Register("Picture", &CPictureRender::Create) &&
                               table.Register("PlainText", &CPlainTextRender::Create) &&
                               table.Register("SolidBox", &CSolidBoxRender::Create);
    (void)filled;
    return table;
}

}  // namespace Avcore
