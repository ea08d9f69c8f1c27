/*
 * Builds the two magnifier modes and lists their creators by name. Each creator calls Attach only
 * after the constructor has finished, because drawing may start at once and needs the derived
 * class's methods.
 */
#include "media/overlays/CEnlargeModeFactory.h"

#include "media/overlays/CPicEnlargeMode.h"
#include "media/overlays/CVideoEnlargeMode.h"

namespace Avcore {

namespace {

CEnlargeMode* CreateVideoMode(const ComponentContext* context, int nodeIndex, int, int) {
    CEnlargeMode* mode = new CVideoEnlargeMode(context, nodeIndex);
    mode->Attach();
    return mode;
}

CEnlargeMode* CreatePictureMode(const ComponentContext* context, int nodeIndex, int loginHandle, int channel) {
    CEnlargeMode* mode = new CPicEnlargeMode(context, nodeIndex, loginHandle, channel);
    mode->Attach();
    return mode;
}

}  // namespace

EnlargeModeFactory& CEnlargeModeFactory() {
    // Filled as the table is made: the folder is linked as a static library.
    static EnlargeModeFactory table;
    // A local static, so the registering runs on the first call only.
    static const bool filled =
        table.Register("video", &CreateVideoMode) && table.Register("picture", &CreatePictureMode);
    (void)filled;
    return table;
}

}  // namespace Avcore
