/*
 * Fronts an external JPEG library whose functions are looked up by name through the context's
 * resolver each time they are needed. Two host signals drive the setup: one publishes open, decode
 * and close through IJpegDecSet, the other runs the library's init. After that a caller opens,
 * decodes as often as needed and closes, with handle_ as the only state that links the calls.
 */
#include "media/core/CJpegDec.h"

#include "framework/ComponentHelpers.h"
#include "interfaces/IJpegDecSet.h"
#include "sdkshelf/stillpress/StillpressApi.h"

namespace Avcore {

namespace {

constexpr const char* kDecoderModule = "Sdkshelf\\Stillpress";

}  // namespace

CJpegDec::CJpegDec(const ComponentContext* context) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    bindings_.Connect("InterfaceInstantiationSignal",
                      fastdelegate::FastDelegate0<>(this, &CJpegDec::OnInterfaceInstantiation));
    bindings_.Connect("ImplComLoaded", fastdelegate::FastDelegate0<>(this, &CJpegDec::OnImplComLoaded));
}

// A decoder left open goes with its object.
CJpegDec::~CJpegDec() {
    CloseJpegDecoder();
}

// Null when the context carries no resolver, so each caller tests the pointer before calling
// through it.
void* CJpegDec::Resolve(const char* function) {
    return context_.ResolveFunction.empty() ? nullptr : context_.ResolveFunction(kDecoderModule, function);
}

void CJpegDec::OnInterfaceInstantiation() {
    auto set = Foundation::QueryInterfaceSetOf<Partsdeck::IJpegDecSet>(&context_, "");
    if (!set) {
        return;
    }
    set->OpenJpegDecoder.bind(this, &CJpegDec::OpenJpegDecoder);
    set->DecodeJpeg.bind(this, &CJpegDec::DecodeJpeg);
    set->CloseJpegDecoder.bind(this, &CJpegDec::CloseJpegDecoder);
}

void CJpegDec::OnImplComLoaded() {
    if (auto init = reinterpret_cast<Stillpress::JpegDecInitFn>(Resolve("JPEG_Dec_Init"))) {
        init(0);
    }
}

bool CJpegDec::OpenJpegDecoder(int first, int second) {
    // An open decoder is kept and the new arguments are ignored; they take effect only after a
    // close.
    if (handle_ != nullptr) {
        return true;
    }
    auto open = reinterpret_cast<Stillpress::JpegDecOpenFn>(Resolve("JPEG_Dec_Open"));
    if (open == nullptr) {
        return false;
    }
    Stillpress::JpegDecOpenRecord record{};
    record.fields[0] = first;
    record.fields[1] = second;
    handle_ = open(&record);
    return handle_ != nullptr;
}

int CJpegDec::DecodeJpeg(const unsigned char* data, int length, Partsdeck::JpegDecodeOutput* output) {
    // A refused call gives -1, for example with length 0 or before an open, while an unresolved
    // decode function gives 0. Otherwise the library's own result is passed on.
    if (handle_ == nullptr || data == nullptr || output == nullptr || length <= 0) {
        return -1;
    }
    auto decode = reinterpret_cast<Stillpress::JpegDecDecodeFn>(Resolve("JPEG_Dec_Decode"));
    if (decode == nullptr) {
        return 0;
    }
    Stillpress::JpegDecDecodeRecord record{};
    record.input = data;
    record.length = length;
    record.field2 = 1;
    record.field4 = 1;
    return decode(handle_, &record, output);
}

void CJpegDec::CloseJpegDecoder() {
    if (handle_ == nullptr) {
        return;
    }
    if (auto close = reinterpret_cast<Stillpress::JpegDecCloseFn>(Resolve("JPEG_Dec_Close"))) {
        close(handle_);
    }
    // Cleared even if no close function was found, so the destructor's call after an explicit
    // close returns early and a later open starts anew.
    handle_ = nullptr;
}

}  // namespace Avcore
