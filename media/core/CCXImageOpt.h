#pragma once
// Picture files loaded into and saved from CxImage pictures for the other classes (ICXImageSet).
#include "framework/ComponentContext.h"
#include "framework/TypeName.h"
#include "media/core/HostBindings.h"

class CxImage;

namespace Avcore {

class CCXImageOpt {
  public:
    explicit CCXImageOpt(const ComponentContext* context);
    CCXImageOpt(const CCXImageOpt&) = delete;
    CCXImageOpt& operator=(const CCXImageOpt&) = delete;

    bool DecodeImageFile(CxImage* image, const char* path, int imageType);
    bool EncodeImageFile(CxImage* image, const char* path, int imageType);

  private:
    void OnInterfaceInstantiation();

    ComponentContext context_{};
    HostBindings bindings_{context_};
};

}  // namespace Avcore

FOUNDATION_TYPE_NAME(class, Avcore::CCXImageOpt);
