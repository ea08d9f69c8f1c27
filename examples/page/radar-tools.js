// The radar panel's editing tools: the map shown for editing with its 16 : 9 clipping box (cut,
// keep, drop, send to the radar), the scale line (drawn again with the mouse, the radar asked for the
// map's real size), the radar-PTZ point pairs, and the radar's calibration outline over live video.
// The radar panel builds them into its own rows and lists their events with its own.
(function (global) {
  'use strict';

  const EVENTS = ['MapClippingOP', 'MapCalbrationFinish', 'RadarCalibrationData'];

  class RadarTools {
    // panel: the radar panel (its element builders and its page); where(): its device and window.
    constructor(panel, where, path) {
      this.panel = panel;
      this.page = panel.page;
      this.where = where;
      this.path = path;
    }

    // The rows of the tools, in order.
    rows() {
      const p = this.panel;
      const call = (method, params = {}) => this.page.call(method, params);
      const editing = document.createElement('p');
      editing.append('Map editing: ',
        p.button('Show map for editing', 'radar-edit-map', () => call('ActiveRadarMapCalibration', {
          ...this.where(), path: this.path.value, activePixelLine: true })),
        p.button('ClipRadarMap', 'radar-clip', () => call('ClipRadarMap')),
        p.button('Keep cut', 'radar-clip-confirm', () => call('ComfirmRadarMapClipping')),
        p.button('Drop cut', 'radar-clip-cancel', () => call('CancelRadarMapClipping')),
        p.button('UploadRadarMap', 'radar-upload', () => call('UploadRadarMap')));

      const distance = p.input('radar-distance', '2550', 6);
      this.realSize = document.createElement('output');
      this.realSize.id = 'radar-real-size';
      const scale = document.createElement('p');
      scale.append('Scale line: ',
        p.button('Draw again', 'radar-line-redraw', () => call('RedrawMapPixelLine')),
        ' real length (1/100 of the radar\'s unit) ', distance,
        p.button('CalculateMapRealSize', 'radar-real-size-ask', async () => {
          const reply = await call('CalculateMapRealSize', { distance: Number(distance.value) });
          const text = reply && typeof reply.result === 'string' ? reply.result.trim() : '';
          this.realSize.textContent = text === '' ? '(no answer)' : text;
          this.realSize.dataset.answer = text;
          return reply;
        }),
        ' ', this.realSize);

      const id = p.input('radar-pair-id', '1', 2);
      const x = p.input('radar-pair-x', '0', 4);
      const y = p.input('radar-pair-y', '0', 4);
      const pair = () => ({ id: Number(id.value) });
      const pairs = document.createElement('p');
      pairs.append('Radar-PTZ pairs: ',
        p.button('ActiveRadarManualCalibration', 'radar-ptz-on', () => call('ActiveRadarManualCalibration', {
          radarNodeIndex: 0, ptzNodeIndex: 1 })),
        p.button('Quit', 'radar-ptz-off', () => call('QuitRadarManualCalibration')),
        p.toggle('PTZ locate', 'radar-ptz-locate', 'EnableRadarCalibrationPtzLocate', 'enable'),
        ' point ', id, ' at ', x, ',', y, ' (0, 0: the next click places it)',
        p.button('Add', 'radar-pair-add', () => call('AddOnePairRadarCalibrationPts', {
          ...pair(), radarX: Number(x.value), radarY: Number(y.value), ptzX: 0, ptzY: 0 })),
        p.button('Fix', 'radar-pair-fix', () => call('DetermineOnePairRadarCalibrationPts', pair())),
        p.button('Delete', 'radar-pair-delete', () => call('DeleteOnePairRadarCalibrationPts', pair())),
        p.button('Delete all', 'radar-pair-clear', () => call('DeleteAllRadarCalibrationPts')));

      const outline = document.createElement('p');
      outline.append('Radar-video outline: ',
        p.toggle('EnableCRadarHeatMap', 'radar-outline', 'EnableCRadarHeatMap', 'enable', {},
                 () => ({ nodeIndex: this.where().nodeIndex })));
      return [editing, scale, pairs, outline];
    }
  }

  RadarTools.EVENTS = EVENTS;
  global.RadarTools = RadarTools;
})(typeof window !== 'undefined' ? window : globalThis);
