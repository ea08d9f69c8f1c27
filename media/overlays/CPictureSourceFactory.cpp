#include "media/overlays/CPictureSourceFactory.h"

#include "media/overlays/CPictureFromNUC.h"
#include "media/overlays/CPictureFromPicture.h"

namespace Avcore {

namespace {

IPictureSource* CreateNuc(const ComponentContext* context, int nodeIndex, int loginHandle, int channel) {
    return new CPictureFromNUC(context, nodeIndex, loginHandle, channel);
}

IPictureSource* CreatePicture(const ComponentContext* context, int nodeIndex, int, int) {
    return new CPictureFromPicture(context, nodeIndex);
}

}  // namespace

PictureSourceFactory& CPictureSourceFactory() {
    // Filled as the table is made: the folder is linked as a static library.
    static PictureSourceFactory table;
    static const bool filled = table.Register("NUC", &CreateNuc) && table.Register("Picture", &CreatePicture);
    (void)filled;
    return table;
}

}  // namespace Avcore
