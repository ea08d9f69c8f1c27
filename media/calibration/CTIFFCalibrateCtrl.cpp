#include "media/calibration/CTIFFCalibrateCtrl.h"

#include "framework/CComMethod.h"

namespace Avcore {

namespace {

std::string TextOf(const char* text) { return text == nullptr ? "" : text; }

}  // namespace

CTIFFCalibrateCtrl::CTIFFCalibrateCtrl(const ComponentContext* context) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    using C = CTIFFCalibrateCtrl;
    using Foundation::MakeComMethod;
    auto add = [this](const char* name, Foundation::IComInterface* method) {
        bindings_.RegisterMethod(name, 0, method);
    };
    add("EnableTIFFCalibrate", MakeComMethod(this, &C::EnableTIFFCalibrate, "viewIndex", "enable"));
    add("ShowCalibImage", MakeComMethod(this, &C::ShowCalibImage, "viewIndex", "mode", "path"));
    add("AddPnt", MakeComMethod(this, &C::AddPnt, "viewIndex", "config"));
    add("QueryPntLngLat", MakeComMethod(this, &C::QueryPntLngLat, "viewIndex", "config"));
    add("DeletePnt", MakeComMethod(this, &C::DeletePnt, "viewIndex", "config"));
    add("DeleteAllPnt", MakeComMethod(this, &C::DeleteAllPnt, "viewIndex"));
    add("AlgCalibrate", MakeComMethod(this, &C::AlgCalibrate, "viewIndex", "config"));
    add("CheckAlgCalibrate", MakeComMethod(this, &C::CheckAlgCalibrate, "viewIndex", "config"));
    add("VerifyCalibrate", MakeComMethod(this, &C::VerifyCalibrate, "viewIndex", "config"));
    add("SaveAlgLog", MakeComMethod(this, &C::SaveAlgLog, "viewIndex", "path"));
    bindings_.Connect("localFuncOPExitSignal", fastdelegate::FastDelegate0<>(this, &C::OnLocalFuncOPExit));
}

CTIFFCalibrateCtrl::~CTIFFCalibrateCtrl() {
    handlers_.clear();
    bindings_.Release();
}

void CTIFFCalibrateCtrl::OnLocalFuncOPExit() {
    // Each handler leaves its window and signals as it goes.
    handlers_.clear();
}

CTIFFCalibrateHandler* CTIFFCalibrateCtrl::HandlerOf(int viewIndex) {
    auto found = handlers_.find(viewIndex);
    return found == handlers_.end() ? nullptr : found->second.get();
}

bool CTIFFCalibrateCtrl::EnableTIFFCalibrate(int viewIndex, bool enable) {
    CTIFFCalibrateHandler* handler = HandlerOf(viewIndex);
    if (handler == nullptr) {
        auto made = std::make_unique<CTIFFCalibrateHandler>(&context_, viewIndex);
        handler = made.get();
        handlers_[viewIndex] = std::move(made);
    }
    return handler->Enable(enable);
}

bool CTIFFCalibrateCtrl::ShowCalibImage(int viewIndex, int mode, const char* path) {
    CTIFFCalibrateHandler* handler = HandlerOf(viewIndex);
    return handler != nullptr && handler->ShowCalibImage(mode, TextOf(path));
}

bool CTIFFCalibrateCtrl::AddPnt(int viewIndex, const char* config) {
    CTIFFCalibrateHandler* handler = HandlerOf(viewIndex);
    return handler != nullptr && handler->AddPnt(TextOf(config));
}

std::string CTIFFCalibrateCtrl::QueryPntLngLat(int viewIndex, const char* config) {
    CTIFFCalibrateHandler* handler = HandlerOf(viewIndex);
    return handler == nullptr ? "" : handler->QueryPntLngLat(TextOf(config));
}

bool CTIFFCalibrateCtrl::DeletePnt(int viewIndex, const char* config) {
    CTIFFCalibrateHandler* handler = HandlerOf(viewIndex);
    return handler != nullptr && handler->DeletePnt(TextOf(config));
}

bool CTIFFCalibrateCtrl::DeleteAllPnt(int viewIndex) {
    CTIFFCalibrateHandler* handler = HandlerOf(viewIndex);
    return handler != nullptr && handler->DeleteAllPnt();
}

std::string CTIFFCalibrateCtrl::AlgCalibrate(int viewIndex, const char* config) {
    CTIFFCalibrateHandler* handler = HandlerOf(viewIndex);
    return handler == nullptr ? "" : handler->AlgCalibrate(TextOf(config));
}

std::string CTIFFCalibrateCtrl::CheckAlgCalibrate(int viewIndex, const char* config) {
    CTIFFCalibrateHandler* handler = HandlerOf(viewIndex);
    return handler == nullptr ? "" : handler->CheckAlgCalibrate(TextOf(config));
}

std::string CTIFFCalibrateCtrl::VerifyCalibrate(int viewIndex, const char* config) {
    CTIFFCalibrateHandler* handler = HandlerOf(viewIndex);
    return handler == nullptr ? "" : handler->VerifyCalibrate(TextOf(config));
}

int CTIFFCalibrateCtrl::SaveAlgLog(int viewIndex, const char* path) {
    CTIFFCalibrateHandler* handler = HandlerOf(viewIndex);
    return handler == nullptr ? 1 : handler->SaveAlgLog(TextOf(path));
}

}  // namespace Avcore
