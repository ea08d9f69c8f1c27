#pragma once
// The page's magnifier: one record per window keeps the mouse options, the operation region and
// the picture source, and the window's magnifier mode made by name; the page methods pass the
// settings on to the mode, or keep them for the next one.
#include <map>
#include <memory>
#include <string>

#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/IDeviceManagerSet.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/IPlayerMgrSet.h"
#include "media/core/HostBindings.h"
#include "media/core/LivenessFlag.h"
#include "media/overlays/CEnlargeMode.h"

namespace Avcore {

class CEnlargePointOPCtrl {
  public:
    struct Record {
        CEnlargePointOPCtrl* owner;
        int nodeIndex;
        int loginHandle;
        int channel;
        std::string sourceName = "NUC";
        CEnlargeMode* mode = nullptr;  // owned by its draw connection
        bool select = true;
        bool scroll = true;
        bool drag = true;
        wpRect region{0, 0, 8191, 8191};

        void ForgetMode(CEnlargeMode* ending);
    };

    explicit CEnlargePointOPCtrl(const ComponentContext* context);
    CEnlargePointOPCtrl(const CEnlargePointOPCtrl&) = delete;
    CEnlargePointOPCtrl& operator=(const CEnlargePointOPCtrl&) = delete;
    // Ends the modes still running.
    ~CEnlargePointOPCtrl();

    // Page methods.
    bool SetEnlargeMode(int nodeIndex, const char* mode);
    bool SetPictureSource(int nodeIndex, const char* source);
    // The same, answered later: a device's picture is fetched on the device's worker.
    void SetPictureSourceLater(int nodeIndex, const char* source, int id);
    bool SetEnlargeMouseOpt(int nodeIndex, bool select, bool scroll, bool drag);
    bool SetOperationRegion(int nodeIndex, int left, int top, int right, int bottom);
    bool BeginEnlargeShape(int nodeIndex, const char* shape, const char* param);
    bool EndEnlargeShape(int nodeIndex);

    // The record of a window (its window id), null when none (for tests).
    const Record* RecordOf(int window) const;

  private:
    void OnImplComLoaded();
    int WindowOf(int nodeIndex) const;
    int ActivePlayerOf(int window) const;
    Record* FindRecord(int nodeIndex);
    bool SetModeOfRecord(Record& record, const char* name);

    ComponentContext context_{};
    std::map<int, std::unique_ptr<Record>> records_;
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> display_;
    Foundation::CSharedPtr<Partsdeck::IDeviceManagerSet> devices_;
    Foundation::CSharedPtr<Partsdeck::IPlayerMgrSet> players_;
    LivenessFlag alive_ = MakeLivenessFlag();
    HostBindings bindings_{context_};
};

}  // namespace Avcore

FOUNDATION_TYPE_NAME(class, Avcore::CEnlargePointOPCtrl);
