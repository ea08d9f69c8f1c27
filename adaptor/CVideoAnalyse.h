#pragma once
// Tilebridge::CVideoAnalyse: the older analysis-shape methods, for pages of the web type "gen4.0".
// They know shapes by number and no container: this object keeps one editor container for the
// page, rebuilds each older call as a request to the rule shape editor's page methods (run at once
// through the host's synchronous call), maps the older shape types and marked names onto the
// editor's and back, and turns the editor's "VideoAnalyzeConfig" into "RegionChanged" (the region
// clip) or the older "VideoAnalyzeConfig" text. It keeps no table of shapes: numbers pass through
// as the editor makes them. Component thread only.
#include <json/json.h>

#include <string>

#include "adaptor/MemberRenaming.h"
#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"
#include "interfaces/ICustomerInfoSet.h"

namespace Tilebridge {

class CTilebridge;

class CVideoAnalyse {
  public:
    explicit CVideoAnalyse(const ComponentContext* context);
    CVideoAnalyse(const CVideoAnalyse&) = delete;
    CVideoAnalyse& operator=(const CVideoAnalyse&) = delete;
    ~CVideoAnalyse();

    // The older methods ("makedName" is the page's own spelling).
    bool EnableVideoAnalyseModule(bool flag);
    int CreateMainVideoAnalyseShape(int winID, const char* eventName, const char* shapeType,
                                    const char* makedName, const char* data, const char* param);
    bool DeleteVideoAnalyseShape(int shapeID);
    bool SelectVideoAnalyseShape(int shapeID, bool flag);
    int AddSubVideoAnalyseShape(int mainShapeID, const char* markedName, const char* data, const char* param);
    const char* GetVideoAnalyseShapeConfigData(int shapeID);
    bool DeleteAllVideoAnalyseShape();
    bool EnableVideoAnalyseShape(int shapeID, bool flag);
    bool RedrawVideoAnalyseShape(int shapeID);
    bool SetVideoAnalyseShapeShowName(int shapeID, const char* name);
    bool SetVideoAnalyseShapeMaxPtNum(int shapeID, int maxPtNum, int minPtNum);
    bool ShowVideoAnalyseShape(int shapeID, bool flag);
    int GetSelectedVideoAnalyseShapeID();
    bool SelectCurVideoAnalyseShape(int shapeID, bool flag);
    bool SetVideoAnalyseShapeDirection(int shapeID, int direction);
    bool SetVideoAnalyseContainerTip(int winID, const char* tip);
    bool SetAdjustBoxbShow(int shapeID, bool flag);
    bool SetVideoAnalyseShapeColor(int shapeID, int red, int green, int blue, bool sel);

    // The editor's "VideoAnalyzeConfig" (its "params") in the older form.
    void OnVideoAnalyzeConfig(const Json::Value& params);

    const std::string& ContainerId() const { return containerId_; }
    const std::string& PixelCountName() const { return pixelCountName_; }
    const std::string& PolygonName() const { return polygonName_; }

  private:
    void OnInterfaceInstantiation();
    void OnImplComLoaded();
    void OnWebType();
    void RegisterOlderMethods();

    // {"containerID": the container} with the shape number as text when one is given.
    Json::Value ContainerParams() const;
    Json::Value ShapeParams(int shapeID) const;
    bool CallForBool(const char* method, const Json::Value& params);
    int CallForShapeId(const char* method, const Json::Value& params);
    void ClearContainerTip();

    // The tables of the way there and back; the remembered names take part as they are now.
    RenameTable DataRenames() const;
    RenameTable ResultRenames() const;
    std::string OlderShapeName(const std::string& markedName) const;

    ComponentContext context_{};
    Foundation::CSharedPtr<Partsdeck::ICustomerInfoSet> customerInfoSet_;
    Foundation::CSharedPtr<CTilebridge> adaptor_;
    std::string containerId_;
    std::string lastConfig_;
    std::string pixelCountName_;
    std::string polygonName_;
    bool registered_ = false;
};

}  // namespace Tilebridge

FOUNDATION_TYPE_NAME(class, Tilebridge::CVideoAnalyse);
