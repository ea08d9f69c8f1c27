// The rule drawing methods take no local path (see local-paths.test.js).
'use strict';
module.exports = {
  none: [
    'AddDetectionRegion', 'AddExcludeRegion', 'AddShape', 'AddSubVideoAnalyseShape',
    'CreateMainVideoAnalyseShape', 'CreateVideoAnalyseContainer', 'DelDetectRegionShape', 'DelExcludeRegion',
    'DeleteAllVideoAnalyseShape', 'DeleteShape', 'DeleteVideoAnalyseShape', 'EnableRulesetup',
    'EnableVideoAnalyseContainer', 'EnableVideoAnalyseShape', 'FunctionSelectVideoAnalyseShape', 'GetLength',
    'GetLoadIvsState', 'GetSelectedVideoAnalyseShapeID', 'GetVideoAnalyseShapeConfigData', 'ReDrawCurShape',
    'RedrawVideoAnalyseShape', 'ReleaseVideoAnalyseContainer', 'SelectRule', 'SelectVideoAnalyseShape',
    'SetCalibrateAndRules', 'SetCurDirection', 'SetCurEnable', 'SetCurModule', 'SetCurName', 'SetCurPtzID',
    'SetCurShape', 'SetFilterAndModeType', 'SetHaveAdjustBox', 'SetLineProperty', 'SetMaxPntNum',
    'SetMaxPointNum', 'SetMinPointNum', 'SetModuleIndex', 'SetObjectConfig', 'SetRulesetup',
    'SetShowVideoAnalyseContainerTip', 'SetVideoAnalyseContainerTip', 'SetVideoAnalyseShapeColor',
    'SetVideoAnalyseShapeDirection', 'SetVideoAnalyseShapeShowName', 'SetVideoAnalyseShapeThickness',
    'SetVideoAnalyseShapeTip', 'ShowVideoAnalyseShape',
  ],
  rows: [],
};
