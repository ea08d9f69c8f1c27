#include "media/core/CCXImageOpt.h"

#include <cstdint>

#include "framework/ComponentHelpers.h"
#include "interfaces/ICXImageSet.h"
#include "media/core/CxImage.h"

namespace Avcore {

CCXImageOpt::CCXImageOpt(const ComponentContext* context) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    bindings_.Connect("InterfaceInstantiationSignal",
                      fastdelegate::FastDelegate0<>(this, &CCXImageOpt::OnInterfaceInstantiation));
}

void CCXImageOpt::OnInterfaceInstantiation() {
    auto set = Foundation::QueryInterfaceSetOf<Partsdeck::ICXImageSet>(&context_, "");
    if (!set) {
        return;
    }
    set->DecodeImageFile.bind(this, &CCXImageOpt::DecodeImageFile);
    set->EncodeImageFile.bind(this, &CCXImageOpt::EncodeImageFile);
}

// The picture's own file reading and writing: a file past the picture file bound is refused before
// anything of it is read.
bool CCXImageOpt::DecodeImageFile(CxImage* image, const char* path, int imageType) {
    return image != nullptr && image->Load(path, static_cast<uint32_t>(imageType));
}

bool CCXImageOpt::EncodeImageFile(CxImage* image, const char* path, int imageType) {
    return image != nullptr && image->Save(path, static_cast<uint32_t>(imageType));
}

}  // namespace Avcore
