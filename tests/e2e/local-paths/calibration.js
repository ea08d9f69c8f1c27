// The local paths of the thermal capture and map calibration methods (see local-paths.test.js).
'use strict';
const assert = require('assert');
const fs = require('fs');
const path = require('path');

// The map calibration of view 0, made once before the first of its rows.
async function mapView(ctx) {
  assert.strictEqual(await ctx.page.call('EnableTIFFCalibrate', { viewIndex: 0, enable: true }), true);
}

module.exports = {
  // Point editing, sensor joining and splicing (their files lie in the user's data folder the system
  // chose; "SetLensInfo" reads numbers only), focus and resolution tools take no local path.
  none: [
    'ActivateAutoFocus', 'ActiveLocalFocus', 'ActiveMeasureDistance', 'AddOneCalibrationPt',
    'AddOneGpsvCamCalibrationPt', 'AlgCalibrate', 'BeginAutoCalibration', 'CheckAlgCalibrate',
    'CrabCalibrationPic', 'CreateCalibrateCheckMap', 'DeleteAllCalibrationPts',
    'DeleteAllGpsvCamCalibrationPts', 'DeleteAllPnt', 'DeleteOneCalibrationPt',
    'DeleteOneGpsvCamCalibrationPt', 'DetermineOneCalibrationPt', 'DetermineOneGpsvCamCalibrationPt',
    'DisableResolutionFraud', 'DownloadAllPicFromDevice', 'EnableCalibrationPtzLocate',
    'EnableGPSvCameraCalibration', 'EnableLocationPt', 'EnableManualCalibration', 'EnableManualLocate',
    'EnableResolutionFraud', 'EnableTIFFCalibrate', 'GetCalibrationChannelResolution', 'GetHistogramData',
    'IsVideoJoining', 'OpenCalibrationVideo', 'OpenGPSvCameraCalibrationChannel', 'SetAFEnable',
    'SetCurJoiningActivatedDeviceID', 'SetDepthFieldEnable', 'SetLensInfo', 'StartVideoConcat',
    'StartVideoJoin', 'StopSnatchAtHeatmapData', 'SwitchCalibrationChannel', 'SwitchCalibrationSensor',
    'SwitchGPSvCameraCalibrationChannel', 'UnDetermineOneGpsvCamCalibrationPt', 'UpLoadSpliceFile',
    'VerifyCalibrate',
  ],
  rows: [
    {
      method: 'SnatchAtHeatmapData', takes: ['path'], use: 'write', kind: 'folder',
      call: (ctx, target) => ctx.page.call('SnatchAtHeatmapData', { channel: 0, totalFrames: 1, mode: 0, path: target }),
      refused: false,
      works: async (ctx) => { await ctx.page.call('StopSnatchAtHeatmapData', {}); },
    },
    {
      method: 'GetBackupGainMap', takes: ['path'], use: 'write', kind: 'folder',
      insideFails: 'the simulated camera has no thermal gain map to send',
      call: (ctx, target) => ctx.page.call('GetBackupGainMap', { channel: 0, path: target }),
      refused: '',
    },
    {
      method: 'ShowCalibImage', takes: ['path'], use: 'read',
      prepare: async (ctx, target) => { fs.writeFileSync(target, 'x'); await mapView(ctx); },
      call: (ctx, target) => ctx.page.call('ShowCalibImage', { viewIndex: 0, mode: 1, path: target }),
      refused: false,
    },
    {
      method: 'AddPnt', takes: ['config.params.tiffPath'], use: 'read',
      prepare: async (ctx, target) => { fs.writeFileSync(target, 'x'); await mapView(ctx); },
      call: (ctx, target) => ctx.page.call('AddPnt', {
        viewIndex: 0, config: JSON.stringify({ params: [{ id: 1, type: 1, lng: 1, lat: 1, tiffPath: target }] }) }),
      refused: false,
    },
    {
      method: 'DeletePnt', takes: ['config.params.tiffPath'], use: 'read',
      prepare: async (ctx, target) => { fs.writeFileSync(target, 'x'); await mapView(ctx); },
      call: (ctx, target) => ctx.page.call('DeletePnt', {
        viewIndex: 0, config: JSON.stringify({ params: [{ id: 1, type: 1, lng: 1, lat: 1, tiffPath: target }] }) }),
      refused: false,
    },
    {
      method: 'QueryPntLngLat', takes: ['config.gpsPnts.tiffPath'], use: 'read',
      prepare: async (ctx, target) => { fs.writeFileSync(target, 'x'); await mapView(ctx); },
      call: (ctx, target) => ctx.page.call('QueryPntLngLat', {
        viewIndex: 0, config: JSON.stringify({ gpsPnts: [{ id: 1, x: 1, y: 1, tiffPath: target }] }) }),
      refused: '',
    },
    {
      method: 'SaveAlgLog', takes: ['path'], use: 'write',
      insideFails: 'the install has no map parser to write the log (0 without one)',
      call: (ctx, target) => ctx.page.call('SaveAlgLog', { viewIndex: 0, path: target }),
      refused: 0,
    },
  ],
};
