// The local paths of the activity map, report, traffic-flow and radar map methods (see local-paths.test.js).
'use strict';
const fs = require('fs');
const path = require('path');
const { connectLive } = require('../lib/live');

module.exports = {
  // Heat and crowd maps, radar editing and the radar's map on the device ("path" of
  // "ActiveRadarMapCalibration", "ActiveRadarCoordinate", "ActiveRadarGarrisonAreasConfig" names the
  // device's file) take no local path. "SaveHeatMap" is offered only after a heat map was made and is
  // no registered method; it takes its filePath checked as "SaveActiveLevelMap" does.
  none: [
    'ActiveRadarCoordinate', 'ActiveRadarGarrisonAreasConfig', 'ActiveRadarLive',
    'ActiveRadarManualCalibration', 'ActiveRadarMapCalibration', 'AddOneGarrisonArea',
    'AddOnePairRadarCalibrationPts', 'CalculateMapRealSize', 'CancelRadarMapClipping', 'ClipRadarMap',
    'ComfirmRadarMapClipping', 'CreateAIHeatMap', 'CreateActiveLevelMap', 'CreateHeatMap',
    'CreateOneGarrisonArea', 'DeleteAllRadarCalibrationPts', 'DeleteOneGarrisonArea',
    'DeleteOnePairRadarCalibrationPts', 'DetermineOnePairRadarCalibrationPts', 'EnableActiveLevelMap',
    'EnableCRadarHeatMap', 'EnableCrowdDistriMap', 'EnableHeatMap', 'EnableMouseLocation',
    'EnableRadarCalibrationPtzLocate', 'NotifyRadarCoordinateData', 'QuitRadarCoordinate',
    'QuitRadarGarrisonAreasConfig', 'QuitRadarManualCalibration', 'QuitRadarMapCalibration',
    'RedrawMapPixelLine', 'ResetOneGarrisonArea', 'SelectOneGarrisonArea', 'SetAIHeatMapParam',
    'SetCrowdDsitriAlhpa', 'SetRadarAlarmPtInfo', 'SetRadarDirectionAngle', 'SetVisibleRegion',
    'StopAttachTrafficFlow', 'UploadRadarMap',
  ],
  rows: [
    {
      method: 'SaveActiveLevelMap', takes: ['filePath'], use: 'write',
      insideFails: 'no activity map was made before (the simulated camera has no activity statistics)',
      call: (ctx, target) => ctx.page.call('SaveActiveLevelMap', { filePath: target }),
      refused: false,
    },
    {
      method: 'MakeReport', takes: ['pchPicturePath'], use: 'write',
      insideFails: 'the harness\'s inside file ends in ".txt", a format no kind of report writes',
      call: (ctx, target) => ctx.page.call('MakeReport', {
        nTimeType: 0, nDirectionStat: 0, nShapeType: 0, pchPicturePath: target,
        pchData: JSON.stringify({ reportType: 'TrafficCar', data: [] }) }),
      refused: false,
    },
    {
      method: 'StartAttachTrafficFlow', takes: ['filePath'], use: 'write', kind: 'folder',
      insideFails: 'no provider of the traffic-flow stream comes with the install',
      call: (ctx, target) => ctx.page.call('StartAttachTrafficFlow', { channel: 0, filePath: target, title: '{}' }),
      refused: false,
    },
    {
      method: 'LoadRadarMap', takes: ['path'], use: 'read',
      // A map it can decode (one it cannot is refused as well, with no size sent).
      prepare: (ctx, target) => fs.writeFileSync(target, require('jpeg-js').encode(
        { width: 16, height: 16, data: Buffer.alloc(16 * 16 * 4, 128) }, 80).data),
      call: (ctx, target) => ctx.page.call('LoadRadarMap', { path: target }),
      // Refused, and no map is there to be sent to the radar.
      refused: async (ctx, result) => result === false && (await ctx.page.call('UploadRadarMap', {})) === false,
      // The map takes window 0 over from its live video, which comes back for the rows after.
      works: async (ctx) => {
        await ctx.page.event('MapImportSize');
        await ctx.page.call('QuitRadarMapCalibration', {});
        await connectLive(ctx.page, ctx.device);
      },
    },
  ],
};
