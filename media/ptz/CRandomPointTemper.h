#pragma once
// The temperature of a clicked point on a thermal camera: once the page switches checking on for
// the selected window, every left release there asks the device of the latest login for the
// temperature at that point of the 0..8191 grid, and the page hears "PointTemper" with the value to
// one decimal and the unit sign. Everything runs on the component thread; the device call blocks it
// until the device answers.
#include <json/json.h>

#include <map>
#include <string>

#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/IDeviceManagerSet.h"
#include "interfaces/IEventConcurrencyMgrSet.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/IPlayerMgrSet.h"
#include "interfaces/IRemoteDeviceMgrSet.h"
#include "media/core/HostBindings.h"
#include "media/core/IWinEventHandler.h"
#include "media/core/LivenessFlag.h"

namespace Json {
class Value;
}

namespace Avcore {

class CRandomPointTemper : public Foundation::IWinEventHandler {
  public:
    static constexpr int kReplySize = 1024;
    static constexpr int kDeviceWaitMs = 20000;
    // The value's text takes at most this many characters before the unit sign.
    static constexpr int kMaxValueChars = 7;

    explicit CRandomPointTemper(const ComponentContext* context);
    CRandomPointTemper(const CRandomPointTemper&) = delete;
    CRandomPointTemper& operator=(const CRandomPointTemper&) = delete;
    ~CRandomPointTemper() override;

    // Page method.
    bool EnableCheck(bool bFlag);

    bool AcceptLButtonUp(int, WinEventArgs* event, int* primary, int* secondary) override;
    int OnLButtonUp(WinEventArgs* event, int secondary) override;

    // The "Temper" text of a device reply's "params": "%.1f" of "TemperAver" and the degree sign of
    // "TemperatureUnit" ("Centigrade" for Celsius, anything else Fahrenheit); "" without
    // "pointTempInfo" or for a value too long to show.
    static std::string TemperText(const Json::Value& reply);
    // (x * 8191 / width, y * 8191 / height), cut toward zero.
    static void PointOnGrid(int x, int y, float width, float height, int& gridX, int& gridY);

  private:
    void OnInterfaceInstantiation();
    int SelectedWindow() const;
    // The window id of the table whose event key is `key`, -1 when none.
    int TableWindowOfKey(int key) const;
    // Asks the device on its worker; "PointTemper" follows.
    void QueryPoint(int window, int x, int y);
    void FireTemper(const Json::Value& reply);

    ComponentContext context_{};
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> display_;
    Foundation::CSharedPtr<Partsdeck::IPlayerMgrSet> players_;
    Foundation::CSharedPtr<Partsdeck::IEventConcurrencyMgrSet> concurrency_;
    Foundation::CSharedPtr<Partsdeck::IRemoteDeviceMgrSet> remoteDevice_;
    Foundation::CSharedPtr<Partsdeck::IDeviceManagerSet> deviceMgr_;
    bool enabled_ = false;
    LivenessFlag alive_ = MakeLivenessFlag();
    // Windows on which checking was switched on; entries stay.
    std::map<int, bool> windows_;
    HostBindings bindings_{context_};
};

}  // namespace Avcore

FOUNDATION_TYPE_NAME(class, Avcore::CRandomPointTemper);
