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
    // Page method "EnableTIFFCalibrate": map calibration of view viewIndex on (enable: points placed and dragged by mouse, each sent as "TIFFCalibrationData") or off (the picture leaves the view); true.
    add("EnableTIFFCalibrate", MakeComMethod(this, &C::EnableTIFFCalibrate, "viewIndex", "enable"));
    // Page method "ShowCalibImage": shows the picture path in view viewIndex as mode says (an empty path takes it away); a geo-referenced map (".tif") is shown through the map parser, and false when there is none or it cannot read the map; false for a picture outside the page folders.
    add("ShowCalibImage", MakeComMethod(this, &C::ShowCalibImage, "viewIndex", "mode", "path"));
    // Page method "AddPnt": draws the points of config ({"params": [{"id", "x", "y" on the 0..8191 grid or "type" 1 with "lng", "lat", "tiffPath", "color", "status", "tagID"}]}) over view viewIndex; false when the view has no calibration or a "tiffPath" lies outside the page folders. A local path (config.params[].tiffPath) must lie inside a page folder or come from the file dialog.
    add("AddPnt", MakeComMethod(this, &C::AddPnt, "viewIndex", "config"));
    // Page method "QueryPntLngLat": the geographic position of each point of config ({"gpsPnts": [{"id", "x", "y", "tiffPath"}]}) as {"result", "gpsPnts": [{"id", "lng", "lat"}]}; empty when the view has no calibration, config is not JSON or a "tiffPath" lies outside the page folders. A local path (config.gpsPnts[].tiffPath) must lie inside a page folder or come from the file dialog.
    add("QueryPntLngLat", MakeComMethod(this, &C::QueryPntLngLat, "viewIndex", "config"));
    // Page method "DeletePnt": removes the points config names by id from view viewIndex; false when the view has no calibration or a "tiffPath" lies outside the page folders. A local path (config.params[].tiffPath) must lie inside a page folder or come from the file dialog.
    add("DeletePnt", MakeComMethod(this, &C::DeletePnt, "viewIndex", "config"));
    // Page method "DeleteAllPnt": removes every point from view viewIndex; false when the view has no calibration.
    add("DeleteAllPnt", MakeComMethod(this, &C::DeleteAllPnt, "viewIndex"));
    // Page method "AlgCalibrate": runs the map parser's calibration on config and answers its result text; empty without a map parser.
    add("AlgCalibrate", MakeComMethod(this, &C::AlgCalibrate, "viewIndex", "config"));
    // Page method "CheckAlgCalibrate": the map parser's check of the calibration config; empty without a map parser or config.
    add("CheckAlgCalibrate", MakeComMethod(this, &C::CheckAlgCalibrate, "viewIndex", "config"));
    // Page method "VerifyCalibrate": the map parser's verification of the calibration config; empty without a map parser or config.
    add("VerifyCalibrate", MakeComMethod(this, &C::VerifyCalibrate, "viewIndex", "config"));
    // Page method "SaveAlgLog": writes the map parser's calibration log to path; its result, 0 without a map parser or for a path outside the page folders.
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

bool CTIFFCalibrateCtrl::ShowCalibImage(int viewIndex, int mode, const Foundation::ReadPath& path) {
    // An empty path takes the picture away; any other must be one the rule permits.
    if (!path && !path.Empty()) {
        return false;
    }
    CTIFFCalibrateHandler* handler = HandlerOf(viewIndex);
    return handler != nullptr && handler->ShowCalibImage(mode, path.Path());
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

int CTIFFCalibrateCtrl::SaveAlgLog(int viewIndex, const Foundation::WritePath& path) {
    if (!path) {
        return 0;
    }
    CTIFFCalibrateHandler* handler = HandlerOf(viewIndex);
    return handler == nullptr ? 1 : handler->SaveAlgLog(path.Path());
}

}  // namespace Avcore
