#pragma once
// A thin front of the outside JPEG decoder, reached by module and function name at every call
// (IJpegDecSet). One decoder per object; one caller at a time.
#include "framework/ComponentContext.h"
#include "framework/TypeName.h"
#include "interfaces/types/JpegDecodeOutput.h"
#include "media/core/HostBindings.h"

namespace Avcore {

class CJpegDec {
  public:
    explicit CJpegDec(const ComponentContext* context);
    CJpegDec(const CJpegDec&) = delete;
    CJpegDec& operator=(const CJpegDec&) = delete;
    ~CJpegDec();

    bool OpenJpegDecoder(int first, int second);
    int DecodeJpeg(const unsigned char* data, int length, Partsdeck::JpegDecodeOutput* output);
    void CloseJpegDecoder();

  private:
    void OnInterfaceInstantiation();
    void OnImplComLoaded();
    void* Resolve(const char* function);

    ComponentContext context_{};
    HostBindings bindings_{context_};
    void* handle_ = nullptr;
};

}  // namespace Avcore

FOUNDATION_TYPE_NAME(class, Avcore::CJpegDec);
