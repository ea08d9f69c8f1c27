// The local paths of the the configuration export and import, work-suit and sample-library methods (see local-paths.test.js).
'use strict';
const assert = require('assert');
const fs = require('fs');
const path = require('path');

const SESSION = 'web-session-1';

module.exports = {
  // Presets, tours, PTZ moves, serial channels, talk, titles, regions and stereo calibration take no
  // local path; "StartWorkSuitBatchRegister" reads only "GroupID" and "GroupName" from its JsonConfig (the
  // pictures are the ones "GetWorkSuitPicFileNum" or "RegisterOneWorkSuit" took).
  none: [
    'ActivateReactAreaSelection', 'ActivePTZLocate', 'ClearAllCalbrarionConfig', 'CloseVoiceTalk',
    'ControlAperture', 'ControlFocus', 'ControlIntercom', 'ControlZoom', 'CreateSuperRegion',
    'CreateSuperRegions', 'CreateTransComChannel', 'CutResolute', 'DeactivateReactAreaSelection',
    'DeleteAllSuperRegions', 'DestroyTransComChannel', 'DisableReactAreaDrawing', 'DiseableCalbration',
    'EnableCheck', 'EnableCheckCalibrate', 'GetObjectID', 'GetPresetInfo', 'GetPresetName', 'GotoPreset',
    'MoveLeft', 'MoveLower', 'MoveLowerLeft', 'MoveLowerRight', 'MoveRight', 'MoveUpperLeft',
    'MoveUpperRight', 'MoveUpwards', 'OpenVoiceTalk', 'RedrawAllSuperRegions', 'RedrawSelectedSuperRegion',
    'RemoveAllArea', 'RemovePreset', 'ResetRegionDataOfAreas', 'ResetRegionalDataOfArea',
    'SelcetCurOperateLevel', 'SelectSuperRegion', 'SendTransComData', 'SetCalWndSize', 'SetCalbrationConfig',
    'SetCalbrationNumType', 'SetCheckCalibrateResult', 'SetOSDTitle', 'SetPreset',
    'SetRegionAttributeByIndex', 'SetRegionNum', 'SetSelRegionByIndex', 'SetSuperRegionData',
    'SetSuperRegionProperty', 'SetSuperRegionReg', 'SetSuperRegionTip', 'SetSystemTime', 'SetTimeTitle',
    'SetTransferMode', 'SetWorkSuitDBToken', 'StartIntercom', 'StartTour', 'StartTourByChannel',
    'StartWorkSuitBatchRegister', 'StopIntercom', 'StopTour',
  ],
  rows: [
    {
      method: 'ExportConfigFile', takes: ['fileName', 'saveName'], use: 'write',
      call: (ctx, target) => ctx.page.call('ExportConfigFile', { sessionID: SESSION, fileName: target }),
      refused: false,
    },
    {
      method: 'ExportConfigFileEx', takes: ['fileName'], use: 'write',
      call: (ctx, target) => ctx.page.call('ExportConfigFileEx', { sessionID: SESSION, deviceIP: '192.168.1.108', fileName: target }),
      refused: false,
    },
    {
      method: 'ImportConfigFile', takes: ['fileName'], use: 'read',
      prepare: (ctx, target) => fs.writeFileSync(target, 'the page\'s configuration'),
      call: (ctx, target) => ctx.page.call('ImportConfigFile', { sessionID: SESSION, fileName: target }),
      refused: false,
    },
    {
      method: 'GetWorkSuitPicFileNum', takes: ['szFilePath'], use: 'list', kind: 'folder',
      prepare: (ctx, target) => fs.writeFileSync(path.join(target, 'vest.jpg'), 'x'),
      call: (ctx, target) => ctx.page.call('GetWorkSuitPicFileNum', { szFilePath: target }),
      refused: false,
      works: async (ctx) => {
        const event = await ctx.page.event('WorkSuitRegPicNum');
        assert.strictEqual(event.params.num, 1, JSON.stringify(event.params));
      },
    },
    {
      method: 'RegisterOneWorkSuit', takes: ['filename'], use: 'read',
      prepare: (ctx, target) => fs.writeFileSync(target, 'x'),
      call: (ctx, target) => ctx.page.call('RegisterOneWorkSuit', { filename: target }),
      refused: false,
    },
    {
      method: 'StatisticsSampleLibrarySpaceInfo', takes: ['materialDir'], use: 'list', kind: 'folder',
      call: (ctx, target) => ctx.page.call('StatisticsSampleLibrarySpaceInfo', { svrName: 'lib', materialDir: target }),
      refused: false,
    },
    {
      method: 'StatisticaSampleLibrarySpaceInfo', takes: ['materialDir'], use: 'list', kind: 'folder',
      call: (ctx, target) => ctx.page.call('StatisticaSampleLibrarySpaceInfo', { svrName: 'lib', materialDir: target }),
      refused: false,
    },
    {
      method: 'UploadLibrarySamples', takes: ['materialDir'], use: 'read', kind: 'folder',
      call: (ctx, target) => ctx.page.call('UploadLibrarySamples', {
        svrName: 'lib', materialDir: target, token: 5, config: '{"GroupID": "7", "GroupName": "Helmets"}' }),
      refused: false,
    },
  ],
};
