#pragma once
// A small host for the window classes of the media component: the framework's registries, the host
// signals, the empty interface sets the classes fill and read, tasks run at once (or held back for
// a test that runs them later), the window library resolved from the install folder, and page calls
// dispatched as a page sends them.
#include <gtest/gtest.h>
#include <json/json.h>

#include <cstdlib>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "framework/CHostRegistries.h"
#include "framework/tests/HostTestKit.h"
#include "framework/CHostSignals.h"
#include "framework/ComponentContext.h"
#include "framework/ComponentHelpers.h"
#include "framework/ITask.h"
#include "framework/JsonText.h"
#include "framework/ModuleManager.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/ICustomerInfoSet.h"
#include "interfaces/IMessageForwardingSet.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/IPipWinCtrlSet.h"
#include "interfaces/IPlayerMgrSet.h"
#include "interfaces/IPromptDisplaySet.h"
#include "interfaces/ISusWindowCtrlSet.h"
#include "interfaces/ITimerSet.h"
#include "interfaces/ITranslationTableSet.h"
#include "interfaces/IWinEventManagerSet.h"
#include "media/core/tests/MediaHost.h"
#include "platform/MessageNumbers.h"
#include "platform/ThreadMessages.h"
#include "platform/Windows.h"

namespace WindowsTesting {

using MediaTesting::Modules;

// Runs the window messages the calling thread has waiting (mouse input, paints).
inline void PumpMessages() {
    platform::Message message;
    while (platform::ThreadMessages::peek(message, platform::PeekMode::Remove)) {
        platform::ThreadMessages::dispatch(message);
    }
}

// Customer facts the tests set; product type "IPC" unless a test changes it.
struct CustomerFacts {
    std::string productType = "IPC";
    std::string productModel = "M1";
    std::string oem = "OEM";
    std::string productField = "Camera";
    const char* ProductType() { return productType.c_str(); }
    const char* ProductModel() { return productModel.c_str(); }
    const char* Oem() { return oem.c_str(); }
    const char* ProductField() { return productField.c_str(); }
};

class WindowsHost : public ::testing::Test {
  protected:
    WindowsHost() : registries_(Foundation::CPageCallDispatcher::TextSink(this, &WindowsHost::OnPageText)) {}

    void SetUp() override {
        registries_.FillContext(context_, &Modules());
        context_.SendPageText.bind(this, &WindowsHost::OnPageText);
        context_.RunTask.bind(this, &WindowsHost::RunTask);
        context_.RunAndReleaseTask.bind(this, &WindowsHost::RunAndReleaseTask);
        signals_.RegisterIn(registries_.Signals());
        customer_ = RegisterEmpty<Partsdeck::ICustomerInfoSet>();
        customer_->GetProductType.bind(&facts_, &CustomerFacts::ProductType);
        customer_->GetProductModel.bind(&facts_, &CustomerFacts::ProductModel);
        customer_->GetOEM.bind(&facts_, &CustomerFacts::Oem);
        customer_->GetProductField.bind(&facts_, &CustomerFacts::ProductField);
        display_ = RegisterEmpty<Partsdeck::IMultiNodeDisplayMgrSet>();
        winEvents_ = RegisterEmpty<Partsdeck::IWinEventManagerSet>();
        translations_ = RegisterEmpty<Partsdeck::ITranslationTableSet>();
        timers_ = RegisterEmpty<Partsdeck::ITimerSet>();
        prompts_ = RegisterEmpty<Partsdeck::IPromptDisplaySet>();
        suspended_ = RegisterEmpty<Partsdeck::ISusWindowCtrlSet>();
        pip_ = RegisterEmpty<Partsdeck::IPipWinCtrlSet>();
        players_ = RegisterEmpty<Partsdeck::IPlayerMgrSet>();
        forwarding_ = RegisterEmpty<Partsdeck::IMessageForwardingSet>();
        platform::Windows::setScreenSize(1920, 1080);
    }

    void TearDown() override {
        registries_.ClearMethods();
        registries_.ClearInterfaces();
        platform::Windows::resetForTests();
    }

    template <class Set>
    Foundation::CSharedPtr<Set> RegisterEmpty(const char* objectName = "") {
        return HostTesting::RegisterEmptySet<Set>(registries_, objectName);
    }

    // Builds an object as the component's loader does and keeps it registered.
    template <class T>
    T* Load() {
        return HostTesting::RegisterShared(registries_, new T(&context_));
    }

    // The host's start-up signals; then the page's plugin window as the host's video window.
    void StartUp() {
        signals_.interfaceInstantiation.Emit();
        signals_.implComLoaded.Emit();
    }
    HWND CreateVideoWindow(int width, int height) {
        return HostTesting::CreateTestWindow("TestVideoWindow", width, height);
    }

    int RunTask(Foundation::ITask* task) {
        if (task == nullptr) {
            return 0;
        }
        if (holdTasks_) {
            held_.push_back(task);
            return 1;
        }
        task->Run();
        task->Release();
        return 1;
    }
    bool RunAndReleaseTask(Foundation::ITask* task) { return RunTask(task) != 0; }
    // Runs the tasks held back while holdTasks_ was set, oldest first.
    void RunHeldTasks() {
        while (!held_.empty()) {
            Foundation::ITask* task = held_.front();
            held_.pop_front();
            task->Run();
            task->Release();
        }
    }

    Json::Value Call(const std::string& method, const Json::Value& params) {
        HostTesting::DispatchCall(registries_, ++nextId_, method, params);
        return texts_.Reply(nextId_)["result"];
    }

    // The page events sent so far with that name, their params in order.
    std::vector<Json::Value> Events(const std::string& name) { return texts_.EventParams(name); }
    void ClearTexts() { texts_.Clear(); }
    void OnPageText(const char* text) { texts_.Add(text); }

    Foundation::CHostRegistries registries_;
    ComponentContext context_{};
    Foundation::CHostSignals signals_;
    CustomerFacts facts_;
    bool holdTasks_ = false;
    std::deque<Foundation::ITask*> held_;
    Foundation::CSharedPtr<Partsdeck::ICustomerInfoSet> customer_;
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> display_;
    Foundation::CSharedPtr<Partsdeck::IWinEventManagerSet> winEvents_;
    Foundation::CSharedPtr<Partsdeck::ITranslationTableSet> translations_;
    Foundation::CSharedPtr<Partsdeck::ITimerSet> timers_;
    Foundation::CSharedPtr<Partsdeck::IPromptDisplaySet> prompts_;
    Foundation::CSharedPtr<Partsdeck::ISusWindowCtrlSet> suspended_;
    Foundation::CSharedPtr<Partsdeck::IPipWinCtrlSet> pip_;
    Foundation::CSharedPtr<Partsdeck::IPlayerMgrSet> players_;
    Foundation::CSharedPtr<Partsdeck::IMessageForwardingSet> forwarding_;
    HostTesting::PageTexts texts_;
    int nextId_ = 0;
};

}  // namespace WindowsTesting
