// The local paths of the face-picture, batch-registration and false-alarm review methods (see local-paths.test.js).
'use strict';
const assert = require('assert');
const fs = require('fs');
const path = require('path');
const { connectLive } = require('../lib/live');
const { aRecording } = require('./recording-more');

module.exports = {
  // Subscriptions, the analysis drawing, the face queue and the grabs into the storage folder take no
  // local path the page names: "RegisterFaceInfo"'s szName is a name part (a picture of the reception
  // folder), "StartBatchRegister" reads only the group from its JsonConfig (its folder is the one
  // "GetPicFileNum" counted), "DownloadMisreportVideo"'s remotePath is the device's.
  none: [
    'CatchPictureFromDev', 'ClearMisreportMaterialEnvironment', 'ClipFacePicture', 'DeleteOneFaceInfo',
    'DisableMisreportObjectsSelection', 'DownloadMisreportVideo', 'EnableMisreportObjectsSelection',
    'GetCarInfoByIndex', 'PauseSelectedWinIVS', 'RegisterFaceInfo', 'ResumeSelectedWinIVS',
    'SetBoxTailEnable', 'SetDetectEnable', 'SetFaceDBToken', 'SetFloorIdentificationEnable', 'SetIVSColor',
    'SetIVSEnable', 'SetIVSGeneralConfig', 'SetIVSTrackEnable', 'SetIVSattribute', 'SetMasterSlaveObject',
    'SetMasterSlaveObjectEx', 'SetRuleEnable', 'SetSpecialShape', 'SetThriCalibrate', 'SetTrackFilterByID',
    'SetTrafficStoreFilterType', 'SetUnvanishedTrans', 'StartBatchRecvFacePic', 'StartBatchRegister',
    'StartRecvFacePic', 'StartRecvFacePicEx', 'StopBatchRecvFacePic', 'StopBatchRegister',
    'StopMisreportVideo', 'StopMisreportVideoDowload', 'StopRecvFacePic', 'StopSyncFaceRecognitionDB',
    'SyncFaceRecognitionDB', 'locatevideoByTimestamp',
  ],
  rows: [
    {
      method: 'SetFaceFilePath', takes: ['fileName'], use: 'read',
      insideFails: 'the reception folder is the "LiveSnapshot" storage folder, which this page has not set',
      prepare: (ctx, target) => fs.writeFileSync(target, 'x'),
      call: (ctx, target) => ctx.page.call('SetFaceFilePath', { fileName: target }),
      refused: false,
    },
    {
      method: 'GetPicFileNum', takes: ['szFilePath'], use: 'list', kind: 'folder',
      prepare: (ctx, target) => fs.writeFileSync(path.join(target, 'face.jpg'), 'x'),
      call: (ctx, target) => ctx.page.call('GetPicFileNum', { szFilePath: target }),
      refused: false,
    },
    {
      method: 'SaveFailRegisterFile', takes: ['szFilePath'], use: 'write', kind: 'folder',
      call: (ctx, target) => ctx.page.call('SaveFailRegisterFile', { szFilePath: target }),
      refused: false,
    },
    {
      method: 'PlayMisreportVideo', takes: ['localPath'], use: 'read',
      prepare: async (ctx, target) => fs.copyFileSync(await aRecording(ctx), target),
      call: (ctx, target) => ctx.page.call('PlayMisreportVideo', {
        localPath: target, videoStartTimetamp: 0, videoEndTimetamp: 1000, playStartTimetamp: 0, playEndTimetamp: 1000, play: false }),
      refused: 0,
      works: async (ctx, target, playID) => {
        assert.ok(playID > 0, 'a player plays the recording');
        // The playback took the window from the live video: the live video comes back.
        assert.strictEqual(await ctx.page.call('StopMisreportVideo', { playID }), true);
        await connectLive(ctx.page, ctx.device);
      },
    },
    {
      method: 'CaptureMisreportMaterial', takes: ['localFile'], use: 'read',
      insideFails: 'the recording holds no analysis objects to keep',
      prepare: async (ctx, target) => fs.copyFileSync(await aRecording(ctx), target),
      call: (ctx, target) => ctx.page.call('CaptureMisreportMaterial', { localFile: target, condition: '[]' }),
      refused: false,
      works: async (ctx) => {
        assert.strictEqual(await ctx.page.call('ClearMisreportMaterialEnvironment', {}), true);
        await connectLive(ctx.page, ctx.device);
      },
    },
  ],
};
