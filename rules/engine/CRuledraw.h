#pragma once
// The rule overlay engine for one video window: it holds the device's analysis records, draws them
// as shapes through the frame's drawing context and reports results through the output delegate.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "interfaces/Ruledraw/IRuledrawInterface.h"
#include "rules/engine/CIvsResource.h"
#include "rules/engine/IResourceOwner.h"

namespace Ruledraw {

class CRuledraw : public IRuledrawInterface, public IResourceOwner {
  public:
    // Null when memory is exhausted.
    static CRuledraw* Create(IVideoWindow* window);
    ~CRuledraw() override;

    void Init(IVideoWindow* window, const OutputDelegate* output) override;
    bool SetDrawFlag(int on) override;
    void PostLayerEvent(_VIDEOLAYER_EVENT_PARAM event) override;
    void SetMaxPntNum(int maxPointsOfLine, int maxPointsOfRegion) override;
    void SetFilterAndModeType(int filter, int mode) override;
    void SetRulesetup(const char* json, int type) override;
    void SetObjectConfig(const char* json) override;
    void SelectRule(const char* name, int index) override;
    bool SetCurShape(const char* name) override;
    void SetCurDirection(const char* ruleType, int direction) override;
    void SetCurName(const char* name) override;
    void SelectRuleShape(const char* name, const char* newName) override;
    void ReDrawCurShape(const char* ruleType, const char* name) override;
    void SetCurPtzID(int ptzId) override;
    void SetCurEnable(int enable) override;
    void SetModuleIndex(int index) override;
    void SetCurModule(int moduleId) override;
    bool AddShape(int type, const char* name, const char* name2, int a, int b) override;
    void AddExcludeRegion(const char* name, int index) override;
    void AddDetectionRegion(const char* name, int moduleId) override;
    void DelDetectRegionShape() override;
    void DelExcludeRegion(const char* name, int index) override;
    bool DeleteShape(const char* name, int index) override;
    void DeleteModule(int containerIndex, int moduleId) override;
    bool ResetDrawState(int type) override;
    bool SetCalibrateAndRules(const char* name, int index, int add) override;
    void BuildRuleShapes(void* ruleRecord) override;
    int UpdateRuleShape(const char* ruleType, const char* ruleName, int direction, int presetId) override;
    int OnDrawState(int, const char* name) override;
    int AddModule(int, int, int, int moduleId) override;
    int SetGlobalShapes(const char* globalType, const char* name, int, int ptzId) override;
    void OutputFilterInfo() override;
    void GetLength(const char* text) override;
    int GetModuleIndex() override;
    void StoreRuleShapes(int containerIndex, void* ruleRecord) override;
    void SetTextCallback(TextCallback callback, intptr_t user) override;
    void SetTranslateCallback(TranslateCallback callback, intptr_t user) override;
    void SetAttribute(bool on) override;
    void SetLineProperty(const char* name, int style, int colour, int width, const char* laneName) override;
    void SetMouseFilter(const MouseFilter& filter) override;
    void SetResourceCallback(const PointHook& hook) override;
    void OnVideoRectChanged() override;
    void DrawTextAt(const char* name, int x, int y, int mode) override;
    void ClearTextCache() override;

    // What the drawing resources ask of the engine.
    void OutputShapeInfo(int32_t what, const std::string& name, int32_t containerType) override;
    int32_t OutputObjectRect(const std::string& name) override;
    int32_t OutputRuleRect(const std::string& name, int32_t containerType) override;
    int32_t AddSingleShape(const std::string& name, int32_t containerType, int32_t ownerId,
                           bool focus) override;
    bool DrawLimitMessage(CDrawContext* context) override;

    // The pointer, in window pixels of the video area; each does nothing (false) while the draw
    // flag is off. A release and a move are first clamped into the video.
    bool HandleLeftPress(int32_t x, int32_t y);
    bool HandleLeftRelease(int32_t x, int32_t y);
    bool HandleMove(int32_t x, int32_t y);
    bool HandleTrack(int32_t x, int32_t y);
    bool HandleRightRelease(int32_t x, int32_t y);
    // Reads the video size again and rescales the shapes to it; the arguments are not used.
    bool RefreshVideoSize(int32_t x, int32_t y);
    int32_t GetCursorKind() const { return cursorKind_; }

    // Appends a new rule's record (enable 1, the names cut to their fields, the preset id and the
    // direction as 16-bit values) and makes it the current rule record; false with the table full.
    bool AppendRuleRecord(const char* ruleType, const char* ruleName, int32_t direction, int32_t presetId);
    uint8_t* CurrentModuleRecord() const { return currentModule_; }
    int32_t ModuleCount() const;
    uint8_t* ModuleRecord(int32_t index) const;
    uint8_t* RuleRecord(int32_t index) const;
    uint8_t* GlobalRecord() const { return globalRecord_.get(); }
    uint8_t* CurrentRuleRecord() const { return currentRule_; }
    int32_t RuleCount() const;

    // Sends a named JSON text as output type 21; the third argument has no effect.
    void OutputText(const char* name, const char* text, int);
    // Sends the notice of a left press as output type 15.
    void OutputPressNotice(int32_t value);
    // The display text of a key, asked of the caller's callbacks once and cached. Safe from the
    // drawing thread.
    std::string TranslateText(const char* key);

    // Names the current container's shapes by its type (the fence lines after the rule name).
    void RenameCurrent(const std::string& name);
    // Gives the module container's exclude region its numbered name and owner id again.
    void RenameShape(int32_t index, int32_t kind, int32_t subIndex, const std::string& text, int32_t ownerId);
    // Adds a "MaxRect" or "MinRect" to the object-size filter (making it when there is none) and
    // arms it for drawing: 1, or 0 when no container carries the name while rectangles exist.
    int32_t AddObjectSizeRect(const std::string& name);
    int32_t ObjectSizeRectCount() const { return objectSizeRectCount_; }
    int32_t FilterShapeCount() const { return filterShapeCount_; }

    // {"key":[[x,y],...]}: the points of an output text.
    static std::string FormatPoints(const char* key, const Point* points, int32_t count);

    // The window's events land here.
    void OnLayerEvent(int, const _VIDEOLAYER_EVENT_PARAM& event);
    void OnDraw(int windowId, CDrawContext* context);
    int OnLayerRedraw(int, int);

    CIvsResource& Resources() { return resources_; }
    IVideoWindow* Window() const { return window_; }
    bool DrawFlag() const { return drawFlag_; }
    bool FullScreen() const { return fullScreen_; }
    int32_t CurrentPtzId() const { return currentPtzId_; }
    int32_t FilterMode() const { return filterMode_; }
    const MouseFilter& GetMouseFilter() const { return mouseFilter_; }

  private:
    explicit CRuledraw(IVideoWindow* window);
    bool Allocated() const;
    void ClampIntoVideo(int32_t& x, int32_t& y) const;
    // The loaders of SetRulesetup.
    void LoadRules(const char* json);
    int32_t LoadModules(const char* json);
    int32_t ReloadModules(const char* json);
    int32_t LoadGlobal(const char* json);
    void BuildModules(bool asTemplates);
    uint8_t* FindModuleRecord(int32_t moduleId) const;
    // Sends an output text and echoes it to the debugger output.
    void SendText(const char* outputName, const std::string& text);
    // Packs a record and sends its text; a failed packing sends "" when asked, else nothing.
    void PackAndSend(const char* command, const void* record, int32_t size, const char* outputName,
                     bool emptyOnFailure);
    // Stores a rule's shapes into its record: -1 when they cannot be stored (no video size).
    int32_t StoreRule(int32_t containerIndex, uint8_t* record);
    void ClearShapeFields(uint8_t* part, int32_t containerType, int32_t direction);
    void WriteBackGlobal(const std::string& name, int32_t containerType);
    void WriteBackModule();
    void WriteBackRule();
    void WriteBackCalibration();
    void WriteBackLineShape(const std::string& name, int32_t containerType);
    // The free shapes of an object configuration text.
    void LoadLineShapes(const char* text);
    void LoadObjectSize(const char* text);
    void LoadDoubleFilter(const char* text);
    void LoadRuleRect(const char* text, bool adjust);
    // AddShape types 6 and 7: a free rectangle or evidence box, a free line.
    void AddFreeRect(const std::string& name, const std::string& name2, int32_t ownerId);
    void AddFreeLine(const std::string& name, const std::string& name2, int32_t ownerId);
    // A pixel-count, face or object rectangle named by the record, replacing one of that name.
    void LoadNamedRect(const char* text, int32_t containerType, bool focus);
    // The filter container of the filter modes, made when there is none: its index, or -1.
    int32_t MakeFilterContainer(const char* name);
    // The editing operations of DeleteShape, by what the name names.
    void DeleteFilter(int32_t index);
    void DeleteObjectSizeRect(int32_t index, const std::string& name);
    void DeleteRuleRect(int32_t index, const std::string& name, int32_t kind);
    bool DeleteRule(int32_t index);
    // Selects the container holding a shape of that name by the kind of its named shape.
    bool SelectNamedContainer(const std::string& name);

    int32_t objectSizeRectCount_ = 0;
    bool fullScreen_ = false;
    OutputDelegate output_;
    IVideoWindow* window_;
    intptr_t callbackUser_ = 0;
    TextCallback textCallback_ = nullptr;
    TranslateCallback translateCallback_ = nullptr;
    int32_t lastCursorKind_ = -1;
    CIvsResource resources_;
    float videoWidth_ = 0.0f;
    float videoHeight_ = 0.0f;
    bool drawFlag_ = false;
    int32_t cursorKind_ = 0;
    int16_t configurationType_ = 0;
    // The analysis records, zero-filled.
    std::unique_ptr<uint8_t[]> globalRecord_;
    std::unique_ptr<uint8_t[]> moduleTable_;
    std::unique_ptr<uint8_t[]> ruleTable_;
    uint8_t* currentModule_ = nullptr;
    uint8_t* currentRule_ = nullptr;
    std::unique_ptr<uint8_t[]> objectSizeRecord_;
    std::unique_ptr<uint8_t[]> rectangleRecord_;
    std::unique_ptr<uint8_t[]> lineShapeTable_;
    int32_t filter_ = 0;
    int32_t filterMode_ = 0;
    int32_t filterContainerIndex_ = 0;
    int32_t filterShapeCount_ = 0;
    bool filterCreated_ = false;
    int32_t objectRectCount_ = 0;
    bool moduleConfigLoaded_ = false;
    bool detectRegionRemoved_ = false;
    bool calibrationAreaRemoved_ = false;
    bool filterLoaded_ = false;
    int32_t lastModuleId_ = 0;
    float filterSizes_[4] = {};
    int32_t currentPtzId_ = 0;
    int32_t moduleIndex_ = 0;
    CDrawContext* layerContext_ = nullptr;
    MouseFilter mouseFilter_;
    // Read by the drawing thread too (labels and messages): a short lock guards it.
    std::mutex textCacheMutex_;
    std::map<std::string, std::string> textCache_;
};

}  // namespace Ruledraw
