// The calibration panel of the example page: manual calibration of a camera against a PTZ camera in
// two live views (points added by id on the 0..8191 grid, placed with a click on view 0 or 1 when
// added at 0, 0, dragged with the mouse, fixed and deleted), manual locate and distance measuring
// on the video, the focus tools of the selected window, and substitute resolutions for the stream
// text of a channel; GPS points on a snapshot of a channel, the ground-calibration check map of the
// selected window, a map picture (GeoTIFF) in view 0 and thermal radiometry captures into a folder;
// the splice maps of a two-sensor camera, computed on this computer and uploaded to the camera, a
// panorama of a camera's sensors through the panorama program, and point pairs between a panorama
// and a dome channel through the point-matching program. The calibration views play the channels of
// the selected window's device (page.onDevice; the method uses the latest login).
// What the component reports ("ManualCalibrationData", "ManualLocate",
// "MeasureDistance", "FocusStatus", "DepthFieldStatus", "SelectLocolFocusRegion") is listed below,
// newest first.
(function (global) {
  'use strict';

  const EVENTS = ['ManualCalibrationData', 'ManualLocate', 'MeasureDistance', 'FocusStatus', 'DepthFieldStatus',
                  'SelectLocolFocusRegion', 'GPSvCameraCalibrationData', 'GPSvCameraCalibrationResolution',
                  'CalibrateCheck', 'TIFFCalibrationData', 'binocularHeatmap', 'eventname', 'JpegVideoJoinInfo',
                  'PicturesResult', 'AutoCalibrationData'];
  const SPLICE_MAPS = ['MapLeft', 'MapRight', 'MapInfoLeft', 'MapInfoRight'];
  // Longer than a splice takes: two pictures and the parameters from the camera, then the blending.
  const SPLICE_WAIT_MS = 30000;

  class CalibrationPanel {
    // element: the panel's container; page: {call, restoreLayout}, the page's own call (shows and
    // marks the reply) and its window chooser's count shown again (calibration off shows one window).
    constructor(element, page) {
      this.element = element;
      this.page = page;
      this.switches = {};
      this.spliceWaitMs = SPLICE_WAIT_MS;
      this.build();
    }

    build() {
      const e = this.element;
      e.textContent = '';
      const legend = document.createElement('legend');
      legend.textContent = 'Calibration';
      // Channels are typed as the window grid and the device list name them: CH1 is the device's
      // channel 0.
      const channelOf = (input) => Number(input.value) - 1;
      const ipc = this.input('calib-ipc', '1', 2);
      const ptz = this.input('calib-ptz', '2', 2);
      const channel = this.input('calib-channel', '1', 2);
      const id = this.input('calib-id', '1', 2);
      const x = this.input('calib-x', '0', 4);
      const y = this.input('calib-y', '0', 4);
      const sensor = this.input('calib-sensor', '0', 2);
      const point = () => ({ channel: channelOf(channel), id: Number(id.value) });
      const calibration = document.createElement('p');
      const calibrationOff = (on) => (!on && this.page.restoreLayout ? this.page.restoreLayout() : null);
      calibration.append('Manual calibration: ',
        this.toggle('Calibration', 'calib-enable', 'EnableManualCalibration', 'enable', false, {}, calibrationOff),
        ' camera CH', ipc, ' PTZ CH', ptz,
        this.button('OpenCalibrationVideo', 'calib-open', () => this.openViews(channelOf(ipc), channelOf(ptz))),
        ' sensor ', sensor,
        this.button('SwitchCalibrationSensor', 'calib-sensor-set', () => this.page.call('SwitchCalibrationSensor', {
          sensorIndex: Number(sensor.value), left: 0, top: 0, right: 0, bottom: 0 })),
        this.toggle('PTZ locate', 'calib-ptz-locate', 'EnableCalibrationPtzLocate', 'enable'),
        this.toggle('Marker', 'calib-marker', 'EnableLocationPt', 'bShow', true));
      const points = document.createElement('p');
      points.append('point: CH', channel, ' id ', id, ' x ', x, ' y ', y,
        this.button('AddOneCalibrationPt', 'calib-add',
                    () => this.page.call('AddOneCalibrationPt', { ...point(), x: Number(x.value), y: Number(y.value) })),
        this.button('Determine', 'calib-determine', () => this.page.call('DetermineOneCalibrationPt', point())),
        this.button('Delete', 'calib-delete', () => this.page.call('DeleteOneCalibrationPt', point())),
        this.button('Delete all', 'calib-delete-all',
                    () => this.page.call('DeleteAllCalibrationPts', { channel: channelOf(channel) })));
      const tools = document.createElement('p');
      tools.append('On the video: ', this.toggle('Manual locate', 'calib-locate', 'EnableManualLocate', 'enable'),
        this.toggle('Distance', 'calib-distance', 'ActiveMeasureDistance', 'enable'),
        ' focus of the selected window: ', this.toggle('AF peak', 'calib-af', 'SetAFEnable', 'enable'),
        this.toggle('Local focus', 'calib-local-focus', 'ActiveLocalFocus', 'enable'),
        this.toggle('Focus state', 'calib-focus-state', 'ActivateAutoFocus', 'enable', false, { viewIndex: 0 }),
        this.toggle('Depth of field', 'calib-depth', 'SetDepthFieldEnable', 'enable', false, { viewIndex: 0 }));
      const fraudChannel = this.input('calib-fraud-channel', '1', 2);
      const config = this.input('calib-fraud-config', '[{"OWidth": 352, "OHeight": 288, "DWidth": 1280, "DHeight": 720}]', 52);
      const fraud = document.createElement('p');
      fraud.append('Stream text resolution: CH', fraudChannel, ' ', config,
        this.button('EnableResolutionFraud', 'calib-fraud-on', () => {
          let parsed;
          try { parsed = JSON.parse(config.value); } catch (error) { parsed = config.value; }
          return this.page.call('EnableResolutionFraud', { channel: channelOf(fraudChannel), config: parsed });
        }),
        this.button('DisableResolutionFraud', 'calib-fraud-off',
                    () => this.page.call('DisableResolutionFraud', { channel: channelOf(fraudChannel) })));
      const gpsChannel = this.input('calib-gps-channel', '2', 2);
      const gpsType = this.input('calib-gps-type', '0', 2);
      this.checkMapNote = document.createElement('span');
      this.checkMapNote.id = 'calib-check-map-note';
      const gps = document.createElement('p');
      gps.append('GPS points: ', this.toggle('GPS calibration', 'calib-gps', 'EnableGPSvCameraCalibration', 'bFlag'),
        ' CH', gpsChannel,
        this.button('SwitchGPSvCameraCalibrationChannel', 'calib-gps-switch',
                    () => this.page.call('SwitchGPSvCameraCalibrationChannel', { qmvChannel: channelOf(gpsChannel) })),
        ' type ', gpsType,
        this.button('AddOneGpsvCamCalibrationPt', 'calib-gps-add', () => this.page.call('AddOneGpsvCamCalibrationPt', {
          channel: channelOf(gpsChannel), id: Number(id.value), nType: Number(gpsType.value), x: Number(x.value), y: Number(y.value) })),
        this.button('CrabCalibrationPic', 'calib-gps-crab', () => this.page.call('CrabCalibrationPic', {})),
        this.button('CreateCalibrateCheckMap', 'calib-check-map', () => this.checkMap(channelOf(channel))),
        this.checkMapNote);
      const mapPath = this.input('calib-map-path', '', 30);
      // Inside the page folder once the page knows it (suggestFolder).
      const thermalPath = this.input('calib-thermal-path', '', 20);
      thermalPath.placeholder = 'a folder in a page folder';
      const frames = this.input('calib-thermal-frames', '5', 3);
      const maps = document.createElement('p');
      maps.append('Map in window 1: ', this.toggle('Map calibration', 'calib-map', 'EnableTIFFCalibrate', 'enable', false, { viewIndex: 0 }),
        ' picture ', mapPath,
        this.button('ShowCalibImage', 'calib-map-show',
                    () => this.page.call('ShowCalibImage', { viewIndex: 0, mode: 1, path: mapPath.value })),
        ' thermal capture: folder ', thermalPath, ' frames ', frames,
        this.button('SnatchAtHeatmapData', 'calib-thermal-start', () => this.page.call('SnatchAtHeatmapData', {
          channel: 0, totalFrames: Number(frames.value), mode: 0, path: thermalPath.value })),
        this.button('StopSnatchAtHeatmapData', 'calib-thermal-stop', () => this.page.call('StopSnatchAtHeatmapData', {})));
      const spliceChannel = this.input('calib-splice-channel', '1', 2);
      this.spliceMaps = document.createElement('span');
      this.spliceMaps.id = 'calib-splice-maps';
      const splice = document.createElement('p');
      splice.append('Two-sensor splice: CH', spliceChannel,
        // The picture server first: the maps' URLs carry its port.
        this.button('StartVideoConcat', 'calib-splice-start', async () => {
          await this.page.call('StartHttpServer', {});
          this.spliceMaps.textContent = 'splicing...';
          const reply = await this.page.call('StartVideoConcat', { nChannel: channelOf(spliceChannel) });
          this.awaitSplice();
          return reply;
        }),
        this.button('UpLoadSpliceFile', 'calib-splice-upload',
                    () => this.page.call('UpLoadSpliceFile', { nChannel: channelOf(spliceChannel) })),
        ' maps: ', this.spliceMaps);
      const lens = this.input('calib-join-lens', '{"totalSensorNum": 2, "imageNums": 2, "lensInfo": {"rotate": 0}}', 48);
      const join = document.createElement('p');
      join.append('Panorama: lens ', lens,
        this.button('SetLensInfo', 'calib-join-lens-set', () => this.page.call('SetLensInfo', { leninfo: lens.value })),
        this.button('StartVideoJoin', 'calib-join-start',
                    () => this.page.call('StartVideoJoin', { channel: channelOf(spliceChannel) })),
        this.button('UpLoadSpliceFile (panorama)', 'calib-join-upload',
                    () => this.page.call('UpLoadSpliceFile', { channel: channelOf(spliceChannel) })));
      const matching = this.input('calib-auto-data', '{"info": [{"channel": 1, "sensor": [[100, 20, 1], [200, 20, 1]]}]}', 48);
      const automatic = document.createElement('p');
      automatic.append('Point matching (panorama in window 1, dome in window 2): ', matching,
        this.button('BeginAutoCalibration', 'calib-auto-start', () => {
          let data;
          try { data = JSON.parse(matching.value); } catch (error) { data = matching.value; }
          return this.page.call('BeginAutoCalibration', { data });
        }));
      this.events = document.createElement('ol');
      this.events.id = 'calib-events';
      this.events.reversed = true;
      e.append(legend, calibration, points, tools, fraud, gps, maps, splice, join, automatic, this.events);
    }

    // A button that switches a method's flag on and off and shows the state it is in; switched(on)
    // follows a switch the component took.
    toggle(label, id, method, flag, initial = false, extra = {}, switched = null) {
      this.switches[id] = initial;
      const show = (b) => { b.textContent = label + ': ' + (this.switches[id] ? 'on' : 'off'); };
      const b = this.button(label, id, async () => {
        const wanted = !this.switches[id];
        const reply = await this.page.call(method, { ...extra, [flag]: wanted });
        if (reply && reply.result === true) { this.switches[id] = wanted; }
        show(b);
        if (reply && reply.result === true && switched) { await switched(wanted); }
        return reply;
      });
      show(b);
      return b;
    }

    // The views play the camera channel in window 1 and the PTZ channel in window 2, of the
    // selected window's device (the page's road to it makes that device the latest login): the
    // row's answer names both windows, and a playback there is replaced only when the user agrees.
    async openViews(ipcChannel, ptzChannel) {
      const views = [[0, ipcChannel], [1, ptzChannel]];
      if (this.page.replaces && !this.page.replaces('OpenCalibrationVideo', views.map(([node]) => node))) { return null; }
      return this.onDevice('OpenCalibrationVideo', () => {
        // The grid names the views' device in windows 1 and 2.
        if (this.page.expectVideo) { this.page.expectVideo([0, 1]); }
        return this.page.call('OpenCalibrationVideo', { ipcChannel, ptzChannel });
      }, views);
    }

    // `action` for `method` on the device of the selected window (the latest login when it shows
    // none), through the page's road to it.
    onDevice(method, action, views) { return this.page.onDevice ? this.page.onDevice(method, action, views) : action(); }

    // The thermal capture's default folder, in the page folder the page knows of.
    suggestFolder(folder) {
      const thermal = document.getElementById('calib-thermal-path');
      if (!thermal.value) { thermal.value = folder + '/thermal'; }
    }

    // The check map's URL is the picture server's, which serves the event-picture reception's folder:
    // both are started first (the reception once), and what is missing is said beside the button.
    async checkMap(channel) {
      this.checkMapNote.textContent = '';
      const server = await this.page.call('StartHttpServer', {});
      if (!server || !(server.result > 0)) {
        this.checkMapNote.textContent = 'no picture server';
        return server;
      }
      const folder = await this.page.call('GetStoragePath', { pathKey: 'LiveSnapshot' });
      if (!folder || !folder.result) {
        this.checkMapNote.textContent = 'no snapshot folder: set one (the event pictures\' folder) first';
        return folder;
      }
      if (!this.receptionStarted) {
        const reception = await this.page.call('StartRecvFacePic', { nChannel: channel });
        if (!reception || reception.result !== true) {
          this.checkMapNote.textContent = 'no event-picture reception: log in to the device first';
          return reception;
        }
        this.receptionStarted = true;
      }
      return this.page.call('CreateCalibrateCheckMap', { channel });
    }

    // A splice that cannot start (no work folder: the user folder's "dat") answers true and sends
    // nothing: after a bound wait without maps the row says so.
    awaitSplice() {
      clearTimeout(this.spliceTimer);
      this.spliceTimer = setTimeout(() => {
        if (this.spliceMaps.textContent === 'splicing...') {
          this.spliceMaps.textContent = 'no maps after ' + this.spliceWaitMs / 1000 + ' s: no work folder, or the splice failed';
        }
      }, this.spliceWaitMs);
    }

    // "eventname" carries a JSON text: the four maps' URLs and the valid rectangle.
    showSplice(text) {
      clearTimeout(this.spliceTimer);
      let param = null;
      try { param = JSON.parse(text).param; } catch (error) { param = null; }
      this.spliceMaps.textContent = '';
      if (!param) { this.spliceMaps.textContent = 'unreadable: ' + text; return; }
      for (const name of SPLICE_MAPS) {
        const item = document.createElement('a');
        item.className = 'splice-map';
        item.dataset.map = name;
        item.href = param[name];
        item.textContent = name;
        this.spliceMaps.append(item, ' ');
      }
      this.spliceMaps.append('valid ' + [param.Rect_left, param.Rect_top, param.Rect_width, param.Rect_height].join(', ') +
                             ', stitch mode ' + param.MC_STITCH_MOD);
    }

    attach(client) {
      client.on('eventname', (params) => this.showSplice(params));
      for (const name of EVENTS) {
        client.on(name, (params) => {
          const item = document.createElement('li');
          item.dataset.event = name;
          item.dataset.params = JSON.stringify(params);
          item.textContent = name + ' ' + JSON.stringify(params);
          this.events.prepend(item);
          while (this.events.children.length > 50) { this.events.lastChild.remove(); }
        });
      }
    }
  }

  Object.assign(CalibrationPanel.prototype, global.PageElements);
  global.CalibrationPanel = CalibrationPanel;
})(typeof window !== 'undefined' ? window : globalThis);
