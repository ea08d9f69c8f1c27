/*
 * Turns the calls made to a resource owner into text, so that a test can compare what was asked
 * for, and in what order. The overrides build a line from their arguments and pass it to Keep,
 * which appends it under a lock; Calls and Clear take the same lock, so calls may come from
 * another thread. DrawLimitMessage just raises an atomic counter. The return values are fixed, so
 * code that depends on them sees the same answer whatever it passes.
 */
#pragma once
// An owner of the drawing resources that keeps every call as a line of text, in order:
// "OutputShapeInfo(1,,-1)", "AddSingleShape(MannualEvidence,29,0,1)", "DrawLimitMessage", ...
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "rules/engine/IResourceOwner.h"

namespace EngineTest {

class RecordingOwner : public Ruledraw::IResourceOwner {
  public:
    void OutputShapeInfo(int32_t what, const std::string& name, int32_t type) override {
        Keep("OutputShapeInfo(" + std::to_string(what) + "," + name + "," + std::to_string(type) + ")");
    }
    int32_t OutputObjectRect(const std::string& name) override {
        Keep("OutputObjectRect(" + name + ")");
        return 0;
    }
    int32_t OutputRuleRect(const std::string& name, int32_t type) override {
        Keep("OutputRuleRect(" + name + "," + std::to_string(type) + ")");
        return 0;
    }
    void OutputFilterInfo() override { Keep("OutputFilterInfo"); }
    int32_t AddSingleShape(const std::string& name, int32_t type, int32_t ownerId, bool focus) override {
        Keep("AddSingleShape(" + name + "," + std::to_string(type) + "," + std::to_string(ownerId) + "," +
             std::to_string(focus ? 1 : 0) + ")");
        return 0;
    }
    // The name is appended as a C string, so it must not be null.
    void DelExcludeRegion(const char* name, int index) override {
        Keep(std::string("DelExcludeRegion(") + name + "," + std::to_string(index) + ")");
    }
    void DelDetectRegionShape() override { Keep("DelDetectRegionShape"); }
    bool DeleteShape(const char* name, int index) override {
        Keep(std::string("DeleteShape(") + name + "," + std::to_string(index) + ")");
        return true;
    }
    void AddDetectionRegion(const char* name, int moduleId) override {
        Keep(std::string("AddDetectionRegion(") + name + "," + std::to_string(moduleId) + ")");
    }
    // Called on the drawing thread: counted, not kept.
    bool DrawLimitMessage(CDrawContext*) override {
        ++limitMessages;
        return false;
    }

    // Returns a copy, so the caller can look through it while further calls are being added.
    std::vector<std::string> Calls() {
        std::lock_guard<std::mutex> hold(mutex_);
        return calls_;
    }
    // Empties the list of calls but leaves limitMessages as it is.
    void Clear() {
        std::lock_guard<std::mutex> hold(mutex_);
        calls_.clear();
    }

    std::atomic<int> limitMessages{0};

  private:
    void Keep(std::string call) {
        std::lock_guard<std::mutex> hold(mutex_);
        calls_.push_back(std::move(call));
    }

    std::mutex mutex_;
    std::vector<std::string> calls_;
};

}  // namespace EngineTest
