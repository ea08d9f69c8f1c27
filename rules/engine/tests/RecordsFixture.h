/*
 * Wires a rule engine to a fake 1920 x 1080 video window and lets gtest tests look at its
 * containers and raw records. Output from the engine passes through a delegate into Receive, which
 * appends text records to a list in the order sent. A handle on the loaded analysis library
 * reaches the simulation's controls, so a test can have a command refused, and teardown resets the
 * simulation before the engine is released.
 */
#pragma once
// An engine made as callers make it, converting through the real analysis library beside the
// test, with every output text it sends kept as (name, text). Shared by the record and the
// editing tests.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/ModulePath.h"
#include "rules/engine/CRuledraw.h"
#include "rules/engine/CShapeContainer.h"
#include "rules/engine/OutputRecord.h"
#include "rules/engine/ScenekitBinding.h"
#include "rules/engine/tests/EngineFakes.h"
#include "sdkshelf/scenekit/ScenekitApi.h"
#include "sdkshelf/scenekit/ScenekitSim.h"

namespace EngineTest {

using namespace Ruledraw;
using Texts = std::vector<std::pair<std::string, std::string>>;

// Returns the key untranslated, so shape names can be compared with literals; its address also
// serves to find the folder of the library.
inline const char* SameText(const char* key, intptr_t) {
    return key;
}

// The gate in the middle gets a record but no container, so "B" is record 2 yet container 1, and a
// mix-up of the two indices shows.
inline const char* kThreeRules =
    R"([{"Enable":true,"Name":"A","Type":"CrossLineDetection","PtzPresetId":0,"Direction":0,)"
    R"("DetectLine":[[100,100],[8000,8000]]},{"Enable":true,"Name":"G","Type":"TrafficGate","PtzPresetId":0},)"
    R"({"Enable":true,"Name":"B","Type":"CrossRegionDetection","PtzPresetId":0,)"
    R"("DetectRegion":[[100,100],[4000,100],[4000,4000]]}])";
inline const char* kTwoModules =
    R"([{"Enable":true,"Id":3,"Name":"m3","DetectRegion":[[0,0],[8191,0],[8191,8191]]},)"
    R"({"Enable":true,"Id":5,"Name":"m5"}])";

// An engine made as callers make it, so that it converts through the analysis library beside the
// test, with every output text kept as (name, text).
class RecordsTest : public ::testing::Test {
  protected:
    RecordsTest() {
        window.videoWidth = 1920.0f;
        window.videoHeight = 1080.0f;
        engine = static_cast<CRuledraw*>(CreateEngine(&window));
        const std::string folder =
            platform::ModulePath::folderOfAddress(reinterpret_cast<const void*>(&SameText));
        // RTLD_NOLOAD yields a handle only if the library is already in the process, so this
        // shares the loaded instance and loads no new one.
        library = dlopen((folder + "/Scenekit.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (engine != nullptr) {
            const OutputDelegate output = OutputDelegate::Bind<&RecordsTest::Receive>(this);
            engine->Init(&window, &output);
            engine->SetTranslateCallback(SameText, 1);
        }
    }
    ~RecordsTest() override {
        if (library != nullptr) {
            // The entry point is looked up through the handle, so the reset has to come before
            // dlclose.
            reinterpret_cast<ScenekitSim::ResetFn>(dlsym(library, "SCENEKIT_Sim_Reset"))();
            dlclose(library);
        }
        ReleaseEngine(engine);
    }
    // Fatal assertions cannot be used in a constructor. Failing here skips the test body, which
    // uses both pointers unchecked.
    void SetUp() override {
        ASSERT_NE(engine, nullptr);
        ASSERT_NE(library, nullptr);
    }

    void Fail(const char* command, bool fail) {
        reinterpret_cast<ScenekitSim::FailCommandFn>(dlsym(library, "SCENEKIT_Sim_FailCommand"))(
            command, fail ? 1 : 0);
    }
    int32_t Containers() { return engine->Resources().ContainerCount(); }
    CShapeContainer* At(int32_t index) { return engine->Resources().ContainerAt(index); }
    int32_t ModuleId(int32_t index) {
        int32_t id = 0;
        std::memcpy(&id, engine->ModuleRecord(index) + ScenekitApi::Module::kId, 4);
        return id;
    }

    EngineTest::FakeVideoWindow window;
    CRuledraw* engine = nullptr;
    void* library = nullptr;
    Texts texts;

  private:
    // strnlen keeps the read inside each array even without a terminator. Records of other types
    // are accepted and dropped.
    bool Receive(int type, const void* record, int) {
        if (type == kOutputText) {
            const auto* text = static_cast<const OutputTextRecord*>(record);
            texts.emplace_back(std::string(text->name, strnlen(text->name, sizeof(text->name))),
                               std::string(text->text, strnlen(text->text, sizeof(text->text))));
        }
        return true;
    }
};

}  // namespace EngineTest
