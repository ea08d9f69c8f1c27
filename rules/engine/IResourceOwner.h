#pragma once
// What the drawing resources ask of the engine that owns them: the reports that follow a finished
// or moved shape, and the few edits a right release or a manual-evidence click starts. The engine
// implements it; tests give a recording one.
#include <cstdint>
#include <string>

class CDrawContext;

namespace Ruledraw {

class IResourceOwner {
  public:
    // Writes the changed record back to the caller: what 0 global, 1 module, 2 rule, 4 calibration,
    // 7 line shape.
    virtual void OutputShapeInfo(int32_t what, const std::string& name, int32_t containerType) = 0;
    virtual int32_t OutputObjectRect(const std::string& name) = 0;
    virtual int32_t OutputRuleRect(const std::string& name, int32_t containerType) = 0;
    virtual void OutputFilterInfo() = 0;
    virtual int32_t AddSingleShape(const std::string& name, int32_t containerType, int32_t ownerId,
                                   bool focus) = 0;
    virtual void DelExcludeRegion(const char* name, int index) = 0;
    virtual void DelDetectRegionShape() = 0;
    virtual void AddDetectionRegion(const char* name, int moduleId) = 0;
    // Removes a rule or element by name, with its record (ending a drawing left half done).
    virtual bool DeleteShape(const char* name, int index) = 0;
    // The message about the exclude-region limit, last in every frame; true when it has a text.
    virtual bool DrawLimitMessage(CDrawContext* context) = 0;

  protected:
    ~IResourceOwner() = default;
};

}  // namespace Ruledraw
