#include "media/core/CCXImageOpt.h"

#include <vector>

#include "framework/ComponentHelpers.h"
#include "interfaces/ICXImageSet.h"
#include "media/core/CxImage.h"
#include "platform/FileUtf8.h"
#include "platform/PictureBound.h"
#include "platform/WholeFile.h"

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

bool CCXImageOpt::DecodeImageFile(CxImage* image, const char* path, int imageType) {
    if (image == nullptr || path == nullptr) {
        return false;
    }
    // A file past the picture file bound is refused before anything of it is read.
    std::vector<uint8_t> buffer;
    if (ReadFileUpTo(path, platform::kLargestPictureFileBytes, buffer) != BoundedFileRead::Read ||
        buffer.empty()) {
        return false;
    }
    return image->Decode(buffer.data(), static_cast<uint32_t>(buffer.size()),
                         static_cast<uint32_t>(imageType));
}

bool CCXImageOpt::EncodeImageFile(CxImage* image, const char* path, int imageType) {
    if (image == nullptr || path == nullptr) {
        return false;
    }
    uint8_t* buffer = nullptr;
    int32_t size = 0;
    if (!image->Encode(buffer, size, static_cast<uint32_t>(imageType))) {
        return false;
    }
    const bool written = size > 0 && platform::WriteWholeFile(path, buffer, static_cast<std::size_t>(size));
    CxImage::FreeMemory(buffer);
    return written;
}

}  // namespace Avcore
