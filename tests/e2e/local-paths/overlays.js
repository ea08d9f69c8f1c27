// The local paths of the picture overlay methods (see local-paths.test.js).
'use strict';
const fs = require('fs');

module.exports = {
  // Enlarging, grids, information overlays and render walls take no local path; "AddOneImage"'s
  // imageName is a name part (a picture of the resource folder).
  none: [
    'ActivateLocalEnlarging', 'ActiveBluePoint', 'ActiveKeepRegion', 'ActiveLocalEnlarge', 'AddOneImage',
    'BeginEnlargeShape', 'CreateFilledGridAreas', 'DeactivateLocalEnlarging', 'DeleteAllGridArea',
    'DisplayDefaultRender', 'DisplayMediaByRuleOnPreview', 'DisplayMultiGroupMediaOnMulti',
    'DisplayOneGroupMediaOnMulti', 'EnableInfoOverLap', 'EnableLocalEnlargingOnPicWnd',
    'EnableRenderViewLayout', 'EndEnlargeShape', 'NetShowMode', 'RemoveAllImage', 'RemoveAllMonDetectReg',
    'RemoveMonDetectReg', 'RemoveOneImage', 'ResetAllGridArea', 'ResetEnlargingArea', 'ResetGridArea',
    'SetCurIndexOfMultiView', 'SetCurrentDrawId', 'SetEnlargeMode', 'SetEnlargeMouseOpt', 'SetFuntionInfo',
    'SetGridNum', 'SetImageContent', 'SetImagePixel', 'SetKeepRegionTime', 'SetKeepRegionTip',
    'SetMaxNumOfMultiView', 'SetMouseDrawEnable', 'SetMouseDrawPen', 'SetMouseWheelZoomDirection',
    'SetNumberOfGrid', 'SetOSDEnable', 'SetOperationRegion', 'SetPictureSource', 'SetSelctImage',
    'SwitchGridArea', 'UnableRenderViewLayout',
  ],
  rows: [
    {
      method: 'PictureAddOSD', takes: ['picSrc'], use: 'read',
      insideFails: 'the source is no picture the test can make here',
      prepare: (ctx, target) => fs.writeFileSync(target, 'x'),
      call: (ctx, target) => ctx.page.call('PictureAddOSD', { picSrc: target, osdInfo: '[]', picDst: ctx.freshFile('.jpg') }),
      refused: false,
    },
    {
      method: 'PictureAddOSD', takes: ['picDst'], use: 'write',
      insideFails: 'the source is no picture the test can make here',
      call: (ctx, target) => ctx.page.call('PictureAddOSD', { picSrc: ctx.freshFile('.jpg'), osdInfo: '[]', picDst: target }),
      refused: false,
    },
  ],
};
