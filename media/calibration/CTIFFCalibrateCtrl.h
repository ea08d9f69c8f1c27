/*
 * Gives the page its map calibration calls and keeps the state behind them. The page methods take
 * a view index, the key under which handlers_ owns that view's handler. Point lists and answers
 * travel as text, while file paths arrive as Foundation path types that separate reading from
 * writing.
 */
#pragma once
// The page's map calibration: one handler per view window, made by the first
// "EnableTIFFCalibrate" of the view and kept until the functions exit.
#include <map>
#include <memory>
#include <string>

#include "framework/ComponentContext.h"
#include "framework/LocalPath.h"
#include "framework/TypeName.h"
#include "media/calibration/CTIFFCalibrateHandler.h"
#include "media/core/HostBindings.h"

namespace Avcore {

class CTIFFCalibrateCtrl {
  public:
    explicit CTIFFCalibrateCtrl(const ComponentContext* context);
    // A copy could not share the handlers, which have a single owner.
    CTIFFCalibrateCtrl(const CTIFFCalibrateCtrl&) = delete;
    CTIFFCalibrateCtrl& operator=(const CTIFFCalibrateCtrl&) = delete;
    ~CTIFFCalibrateCtrl();

    // Page methods.
    bool EnableTIFFCalibrate(int viewIndex, bool enable);
    bool ShowCalibImage(int viewIndex, int mode, const Foundation::ReadPath& path);
    bool AddPnt(int viewIndex, const char* config);
    std::string QueryPntLngLat(int viewIndex, const char* config);
    bool DeletePnt(int viewIndex, const char* config);
    bool DeleteAllPnt(int viewIndex);
    std::string AlgCalibrate(int viewIndex, const char* config);
    std::string CheckAlgCalibrate(int viewIndex, const char* config);
    std::string VerifyCalibrate(int viewIndex, const char* config);
    int SaveAlgLog(int viewIndex, const Foundation::WritePath& path);

    CTIFFCalibrateHandler* HandlerOf(int viewIndex);

  private:
    void OnLocalFuncOPExit();

    ComponentContext context_{};
    // Erasing an entry destroys its handler, whose destructor disables the calibration and leaves
    // the window's events.
    std::map<int, std::unique_ptr<CTIFFCalibrateHandler>> handlers_;
    // Initialised from context_, so it must stay declared after it.
    HostBindings bindings_{context_};
};

}  // namespace Avcore

FOUNDATION_TYPE_NAME(class, Avcore::CTIFFCalibrateCtrl);
