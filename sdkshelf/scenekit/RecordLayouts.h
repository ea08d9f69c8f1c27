#pragma once
// The layouts of the analysis records as JSON members: which member lies where.
#include <string>

#include "sdkshelf/scenekit/RecordField.h"

namespace Scenekit {

const RecordLayout& RuleHeaderLayout();
// The part of a rule type, at `partOffset` of the rule record; null for a type without a part.
struct RulePart {
    int partOffset;
    const RecordLayout* fields;
};
const RulePart* FindRulePart(const std::string& typeName);

const RecordLayout& ModuleLayout();
// The global record as "VideoAnalyseGlobal" converts it: lanes, main direction, stereo-vision
// entries and parking spaces.
const RecordLayout& GlobalLayout();
// Everything "VideoAnalyseGlobalALL" converts: the global layout and the calibration scenes.
const RecordLayout& GlobalAllLayout();
// "VideoAnalyseGlobalVideo": the calibration scenes and the stereo-vision entries.
const RecordLayout& GlobalVideoLayout();
// One calibration scene, at its own start.
const RecordLayout& SceneLayout();
const RecordLayout& LineShapeItemLayout();

}  // namespace Scenekit
