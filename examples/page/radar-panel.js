// The radar panel of the example page: the radar's map picture in a window (downloaded from the device
// or a local file), the mouse locate in the 1920 x 1080 map frame, the radar's place and direction on
// the map with alarm points, its live targets over the map, and its alarm and shield areas. What the
// component reports ("MapImportSize", "RadarCoordinate", "RadarAngle", "RadarRegion" and the locate
// event) is listed below, newest first.
(function (global) {
  'use strict';

  const LOCATE_EVENT = 'RadarMapPoint';
  const EVENTS = ['MapImportSize', 'RadarCoordinate', 'RadarAngle', 'RadarRegion', LOCATE_EVENT];

  class RadarPanel {
    // element: the panel's container; page: {call, deviceId, onMap, onMapHidden, windowShows}: the
    // page's own call (shows and marks the reply), the page's device (the device field's value when
    // it is empty), what the page does when a window shows the map (the grid says so) and when it
    // is hidden, and what a window shows (the map's answer names it).
    constructor(element, page) {
      this.element = element;
      this.page = page;
      this.switches = {};
      this.build();
    }

    build() {
      const e = this.element;
      e.textContent = '';
      const legend = document.createElement('legend');
      legend.textContent = 'Radar';
      // Empty: the page's device, the one logged in last or picked in the device list.
      const device = this.input('radar-device', '', 3);
      device.placeholder = 'page';
      // The window as the grid counts it (from 1), the selected one unless another is typed.
      const node = this.input('radar-node', '1', 2);
      node.dataset.follows = 'window';
      const nodeOf = () => Math.max(0, Number(node.value) - 1);
      const path = this.input('radar-path', '/mnt/appdata/radarPicCur/radarmap.jpg', 30);
      const local = this.input('radar-local', '', 24);
      const deviceOf = () => Number(device.value) || (this.page.deviceId ? this.page.deviceId() : 0);
      const where = () => ({ nodeIndex: nodeOf(), deviceID: deviceOf() });
      const refusal = () => ({ refusal: deviceOf() ? 'device ' + deviceOf() + ' is no logged-in radar, or its map file ' + path.value +
                                                     ' is not on it; the device field names the radar (empty: the page\'s device)'
                                                   : 'no device: log the radar in first ("Set up and log in")' });
      const map = document.createElement('p');
      map.append('Map: device ', device, ' window ', node, ' device file ', path,
        this.button('Show map', 'radar-map', async () => {
          // What the window showed before: the map lies over it.
          const under = this.page.windowShows ? this.page.windowShows(nodeOf()) : null;
          const reply = await this.page.call('ActiveRadarMapCalibration', { ...where(), path: path.value, activePixelLine: false }, refusal());
          if (reply && reply.result === true) {
            this.mapNode = nodeOf();
            if (this.page.onMap) { this.page.onMap(this.mapNode, deviceOf(), under); }
          }
          return reply;
        }),
        this.button('Hide map', 'radar-map-quit', async () => {
          const reply = await this.page.call('QuitRadarMapCalibration', {});
          if (reply && reply.result === true && this.mapNode !== undefined && this.page.onMapHidden) { this.page.onMapHidden(this.mapNode); }
          return reply;
        }),
        ' local file ', local,
        this.button('LoadRadarMap', 'radar-map-load', () => this.page.call('LoadRadarMap', { path: local.value })),
        this.toggle('Mouse locate', 'radar-locate', 'EnableMouseLocation', 'enable', { event: LOCATE_EVENT }));
      const angle = this.input('radar-angle', '270', 4);
      const points = this.input('radar-points', '[{"Distance": 5000, "Angle": 0, "TrackID": 1, "PointType": 0}]', 40);
      const place = document.createElement('p');
      place.append('Place: ',
        this.button('ActiveRadarCoordinate', 'radar-coordinate', () => this.page.call('ActiveRadarCoordinate', {
          ...where(), path: path.value })),
        this.button('Quit', 'radar-coordinate-quit', () => this.page.call('QuitRadarCoordinate', {})),
        this.button('Report', 'radar-coordinate-notify', () => this.page.call('NotifyRadarCoordinateData', {})),
        ' direction ', angle,
        this.button('SetRadarDirectionAngle', 'radar-angle-set',
                    () => this.page.call('SetRadarDirectionAngle', { angle: Number(angle.value) })),
        ' alarm points ', points,
        this.button('SetRadarAlarmPtInfo', 'radar-points-set', () => this.page.call('SetRadarAlarmPtInfo', { data: points.value })));
      const live = document.createElement('p');
      // The live targets draw every window at 16 : 9; the page says so and offers the way back.
      this.ratioNote = this.span('radar-ratio');
      const back = this.button('Each picture\'s own shape', 'radar-ratio-back', async () => {
        const reply = await this.page.call('SetAllVideoDisplayRadio', { mode: 1, width: 0, height: 0 });
        if (reply && reply.result === true) { this.showRatio(false); }
        return reply;
      });
      back.hidden = true;
      this.ratioBack = back;
      live.append('Live targets: ', this.toggle('ActiveRadarLive', 'radar-live', 'ActiveRadarLive', 'enable', {}, where,
                                                (on) => { if (on) { this.showRatio(true); } }), ' ', this.ratioNote, back);
      const index = this.input('radar-area', '1', 2);
      const area = this.input('radar-area-data', '{"RegionNumber": 1, "Type": "Alarm", "Polygon": [[400, 300], [900, 300], [700, 700]]}', 48);
      const areas = document.createElement('p');
      areas.append('Areas: ',
        this.button('ActiveRadarGarrisonAreasConfig', 'radar-areas', () => this.page.call('ActiveRadarGarrisonAreasConfig', {
          ...where(), path: path.value })),
        this.button('Quit', 'radar-areas-quit', () => this.page.call('QuitRadarGarrisonAreasConfig', {})),
        ' stored ', area, this.button('AddOneGarrisonArea', 'radar-area-add', () => this.page.call('AddOneGarrisonArea', { data: area.value })),
        ' index ', index,
        this.button('Draw', 'radar-area-create', () => this.page.call('CreateOneGarrisonArea', {
          index: Number(index.value), red: 255, green: 0, blue: 255 })),
        this.button('Reset', 'radar-area-reset', () => this.page.call('ResetOneGarrisonArea', { index: Number(index.value) })),
        this.button('Select', 'radar-area-select', () => this.page.call('SelectOneGarrisonArea', { index: Number(index.value) })),
        this.button('Delete', 'radar-area-delete', () => this.page.call('DeleteOneGarrisonArea', { index: Number(index.value) })));
      this.events = document.createElement('ol');
      this.events.id = 'radar-events';
      this.events.reversed = true;
      const tools = global.RadarTools ? new global.RadarTools(this, where, path).rows() : [];  // radar-tools.js
      e.append(legend, map, place, live, areas, ...tools, this.events);
    }

    // Whether every window is drawn at 16 : 9 (as the live targets ask), said beside them.
    showRatio(wide) {
      this.ratioNote.textContent = wide ? 'every window is drawn at 16 : 9 now (the live targets ask for it)' : '';
      this.ratioNote.dataset.wide = String(wide);
      this.ratioBack.hidden = !wide;
    }

    // A button that switches a method's flag on and off and shows the state it is in; `more` gives
    // further parameters (an object, or a function called at each press); switched(on): what follows
    // a switch the component took.
    toggle(label, id, method, flag, extra = {}, more = () => ({}), switched = null) {
      this.switches[id] = false;
      const show = (b) => { b.textContent = label + ': ' + (this.switches[id] ? 'on' : 'off'); };
      const b = this.button(label, id, async () => {
        const wanted = !this.switches[id];
        const reply = await this.page.call(method, { ...extra, ...more(), [flag]: wanted });
        if (reply && reply.result === true) { this.switches[id] = wanted; }
        show(b);
        if (reply && reply.result === true && switched) { switched(wanted); }
        return reply;
      });
      show(b);
      return b;
    }

    attach(client) {
      for (const name of EVENTS.concat(global.RadarTools ? global.RadarTools.EVENTS : [])) {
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

  Object.assign(RadarPanel.prototype, global.PageElements);
  global.RadarPanel = RadarPanel;
})(typeof window !== 'undefined' ? window : globalThis);
