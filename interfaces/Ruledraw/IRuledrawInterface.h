/*
 * Declares the calls through which a host controls a rule overlay: setting it up with a window,
 * feeding it rules and pointer events, editing the current shape and installing callbacks. The two
 * sides meet only at the virtual table, so the order of declaration is part of the contract, and
 * both must be built with the same order and signatures. Init supplies the window through which an
 * implementation can subscribe to mouse and draw events; results can go back through the output
 * delegate and the callbacks.
 */
#pragma once
// The rule overlay engine as its caller drives it: 47 operations in slot order. The defaults do
// nothing and answer 0 or false (GetModuleIndex: 1). The library exports CreateRuledraw and
// ReleaseRuledraw (see RuledrawExports.h).
#include <cstdint>

#include "interfaces/Ruledraw/IVideoWindow.h"
#include "interfaces/Ruledraw/RuledrawTypes.h"
#include "interfaces/Ruledraw/VideoLayerEventParam.h"

// Since every operation has a default body, a derived class compiles even when it misses one. An
// overriding method whose signature differs slightly would add a new slot and leave calls here on
// the default, so mark them override.
class IRuledrawInterface {
  public:
    // clang-format off
    virtual ~IRuledrawInterface() = default;                                                   // 0
    // IVideoWindow has a protected, non-virtual destructor, so the window cannot be deleted
    // through this pointer and its lifetime stays with the caller's side.
    virtual void Init(IVideoWindow* window, const OutputDelegate* output) {}                    // 1
    virtual bool SetDrawFlag(int on) { return false; }                                          // 2
    // The event is passed by value, so the callee works on its own copy of the record, unlike the
    // mouse handlers of IVideoWindow, which receive a const reference.
    virtual void PostLayerEvent(_VIDEOLAYER_EVENT_PARAM event) {}                               // 3
    virtual void SetMaxPntNum(int maxPointsOfLine, int maxPointsOfRegion) {}                    // 4
    virtual void SetFilterAndModeType(int filter, int mode) {}                                  // 5
    virtual void SetRulesetup(const char* json, int type) {}                                    // 6
    virtual void SetObjectConfig(const char* json) {}                                           // 7
    virtual void SelectRule(const char* name, int index) {}                                     // 8
    virtual bool SetCurShape(const char* name) { return false; }                                // 9
    virtual void SetCurDirection(const char* ruleType, int direction) {}                        // 10
    virtual void SetCurName(const char* name) {}                                                // 11
    virtual void SelectRuleShape(const char* name, const char* newName) {}                      // 12
    virtual void ReDrawCurShape(const char* ruleType, const char* name) {}                      // 13
    virtual void SetCurPtzID(int ptzId) {}                                                      // 14
    virtual void SetCurEnable(int enable) {}                                                    // 15
    virtual void SetModuleIndex(int index) {}                                                   // 16
    virtual void SetCurModule(int moduleId) {}                                                  // 17
    virtual bool AddShape(int type, const char* name, const char* name2, int a, int b) { return false; }  // 18
    virtual void AddExcludeRegion(const char* name, int index) {}                               // 19
    virtual void AddDetectionRegion(const char* name, int moduleId) {}                          // 20
    virtual void DelDetectRegionShape() {}                                                      // 21
    virtual void DelExcludeRegion(const char* name, int index) {}                               // 22
    virtual bool DeleteShape(const char* name, int index) { return false; }                     // 23
    virtual void DeleteModule(int containerIndex, int moduleId) {}                              // 24
    virtual bool ResetDrawState(int type) { return false; }                                     // 25
    virtual bool SetCalibrateAndRules(const char* name, int index, int add) { return false; }   // 26
    // The record is untyped here, as in StoreRuleShapes, so the compiler cannot catch a wrong
    // pointer; both sides must agree on its layout.
    virtual void BuildRuleShapes(void* ruleRecord) {}                                           // 27
    virtual int UpdateRuleShape(const char* ruleType, const char* ruleName, int direction, int presetId) {
        return 0;
    }                                                                                           // 28
    virtual int OnDrawState(int, const char* name) { return 0; }                                // 29
    virtual int AddModule(int, int, int, int moduleId) { return 0; }                            // 30
    virtual int SetGlobalShapes(const char* globalType, const char* name, int, int ptzId) { return 0; }  // 31
    virtual void OutputFilterInfo() {}                                                          // 32
    virtual void GetLength(const char* text) {}                                                 // 33
    // The default is 1, not 0, so this answer alone does not show that a module was ever selected.
    virtual int GetModuleIndex() { return 1; }                                                  // 34
    virtual void StoreRuleShapes(int containerIndex, void* ruleRecord) {}                       // 35
    // Keeps its place in the table. Removing it would move slots 37 to 46 down by one, and a
    // caller built with the old order would reach the wrong operation.
    virtual void Reserved36(int) {}                                                             // 36
    // The user value travels with the function pointer, so an implementation has to store the two
    // together.
    virtual void SetTextCallback(TextCallback callback, intptr_t user) {}                       // 37
    virtual void SetTranslateCallback(TranslateCallback callback, intptr_t user) {}             // 38
    virtual void SetAttribute(bool on) {}                                                       // 39
    virtual void SetLineProperty(const char* name, int style, int colour, int width, const char* laneName) {}  // 40
    // Passed by reference, like the hook below: an implementation that needs it after the call
    // must keep a copy.
    virtual void SetMouseFilter(const MouseFilter& filter) {}                                   // 41
    virtual void SetResourceCallback(const PointHook& hook) {}                                  // 42
    virtual void Reserved43(int, int) {}                                                        // 43
    virtual void OnVideoRectChanged() {}                                                        // 44
    virtual void DrawTextAt(const char* name, int x, int y, int mode) {}                        // 45
    // Last slot. New operations belong after it, where they leave the existing positions
    // unchanged.
    virtual void ClearTextCache() {}                                                            // 46
    // clang-format on
};
