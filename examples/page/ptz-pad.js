// The PTZ pad of the example page, beside the video area: it steers the camera of the selected
// window. A direction, zoom or focus button moves while it is held (the call with flag true on
// press, false on release); presets are set, recalled and removed by number; "PTZ locate" lets a
// rectangle dragged over the video aim the camera (the page hears "PTZLocate"); "Talk" starts and
// stops a talk with the device of the latest login. The window tools work with rectangles dragged
// over the selected window too: the digital zoom enlarges one (then drag to pan, the wheel to zoom,
// a right click to end), "Area" reports one to the page, "Clip" shows one in the floating window.
(function (global) {
  'use strict';

  // Direction buttons: label, method, the speed parameters it takes.
  const MOVES = [
    ['\u2196', 'MoveUpperLeft', ['verticalSpeed', 'levelSpeed']],
    ['\u2191', 'MoveUpwards', ['verticalSpeed']],
    ['\u2197', 'MoveUpperRight', ['verticalSpeed', 'levelSpeed']],
    ['\u2190', 'MoveLeft', ['levelSpeed']],
    null,
    ['\u2192', 'MoveRight', ['levelSpeed']],
    ['\u2199', 'MoveLowerLeft', ['verticalSpeed', 'levelSpeed']],
    ['\u2193', 'MoveLower', ['verticalSpeed']],
    ['\u2198', 'MoveLowerRight', ['verticalSpeed', 'levelSpeed']],
  ];
  // Lens buttons: label, method, direction value.
  const LENS = [
    ['zoom +', 'ControlZoom', 0], ['zoom \u2212', 'ControlZoom', 1],
    ['focus +', 'ControlFocus', 0], ['focus \u2212', 'ControlFocus', 1],
  ];

  class PtzPad {
    // element: the pad's container; page: {call, deviceId(), selectedNode(), wholeNumberOf(id, name,
    // min, max)}: the page's own call (shows and marks the reply), the device id of the latest login,
    // the selected window's node and the page's check of a number field (null, said in the pad's
    // status line, when the field holds none in the range).
    constructor(element, page) {
      this.element = element;
      this.page = page;
      this.locating = false;
      this.talking = false;
      this.build();
    }

    build() {
      const e = this.element;
      e.textContent = '';
      const title = document.createElement('div');
      title.textContent = 'PTZ of the selected window';
      const speed = this.input('ptz-speed', '4', 2);
      // The device's speeds and zoom steps run from 1 to 8; a press with another speed sends nothing.
      const speedOf = () => this.page.wholeNumberOf('ptz-speed', 'PTZ speed', 1, 8);
      const grid = document.createElement('div');
      grid.className = 'ptz-grid';
      for (const move of MOVES) {
        if (!move) { grid.appendChild(document.createElement('span')); continue; }
        const [label, method, speeds] = move;
        grid.appendChild(this.holdButton(label, method, () => {
          const value = speedOf();
          return value === null ? null : Object.fromEntries(speeds.map((name) => [name, value]));
        }));
      }
      const lens = document.createElement('div');
      for (const [label, method, direction] of LENS) {
        lens.appendChild(this.holdButton(label, method, () => {
          const value = speedOf();
          return value === null ? null : { nMultiple: value, flag: direction };
        }, 'flag1'));
      }
      const index = this.input('ptz-preset-index', '1', 2);
      const name = this.input('ptz-preset-name', 'Preset 1', 10);
      const presets = document.createElement('div');
      presets.id = 'ptz-presets';
      presets.className = 'ptz-presets';
      const presetRow = document.createElement('div');
      presetRow.append('preset ', index, ' ', name,
        this.button('Set', 'ptz-set', () => this.page.call('SetPreset', { index: Number(index.value), name: name.value }).then(() => this.showPresets())),
        this.button('Go', 'ptz-go', () => {
          const value = speedOf();
          return value === null ? null : this.page.call('GotoPreset', { index: Number(index.value), nSpeed: value });
        }),
        this.button('Remove', 'ptz-remove', () => this.page.call('RemovePreset', { index: Number(index.value) }).then(() => this.showPresets())),
        this.button('List', 'ptz-list', () => this.showPresets()));
      const locate = this.button('PTZ locate: off', 'ptz-locate', async () => {
        const reply = await this.page.call('ActivePTZLocate', { enable: !this.locating });
        if (reply && reply.result === true) { this.locating = !this.locating; }
        locate.textContent = 'PTZ locate: ' + (this.locating ? 'on' : 'off');
      });
      const talk = this.button('Talk: off', 'ptz-talk', async () => {
        const deviceID = this.page.deviceId();
        const reply = this.talking ? await this.page.call('StopIntercom', { deviceID })
                                   : await this.page.call('StartIntercom', { deviceID });
        if (reply && reply.result) { this.talking = !this.talking; }
        talk.textContent = 'Talk: ' + (this.talking ? 'on' : 'off');
      });
      const tools = document.createElement('div');
      tools.append('window: ',
        this.toggle('Zoom', 'ptz-zoom', (on) => this.page.call('ActiveLocalEnlarge', { enable: on })),
        this.button('Whole picture', 'ptz-whole', () => this.page.call('ResetEnlargingArea', { nodeIndex: this.page.selectedNode() })),
        this.toggle('Area', 'ptz-area', (on) => (on ? this.page.call('ActivateReactAreaSelection', { eventName: 'pageArea' })
                                                   : this.page.call('DeactivateReactAreaSelection', {}))),
        this.toggle('Clip', 'ptz-clip', (on) => this.page.call('CutResolute', { enable: on })));
      const located = document.createElement('div');
      located.id = 'ptz-located';
      e.append(title, 'speed ', speed, grid, lens, presetRow, presets, locate, talk, tools, located);
    }

    // A button that switches a window tool on and off; it shows the state the component took.
    toggle(label, id, send) {
      let on = false;
      const button = this.button(label + ': off', id, async () => {
        const reply = await send(!on);
        if (reply && reply.result === true) { on = !on; }
        button.textContent = label + ': ' + (on ? 'on' : 'off');
      });
      return button;
    }

    // Shows the rectangle of the latest "PTZLocate", zoom or reaction-area event.
    attach(client) {
      for (const name of ['PTZLocate', 'LocalEnlarge', 'ReactAreaSelected', 'LocalEnlargingCancelled']) {
        client.on(name, (params) => {
          const shown = document.getElementById('ptz-located');
          if (shown) { shown.textContent = name + ' ' + JSON.stringify(params); }
        });
      }
    }

    async showPresets() {
      const listed = (text) => {
        try { return JSON.parse(text || '[]'); } catch (error) { return []; }
      };
      const words = (presets) => presets.map((p) => p.Index + ': ' + p.Name).join(', ') || '(no presets)';
      const reply = await this.page.call('GetPresetInfo', {}, { said: (result) => words(listed(result)) });
      const presets = listed(reply && reply.result);
      document.getElementById('ptz-presets').textContent = words(presets);
      return presets;
    }

    // A button that starts its motion on press and stops it on release (or when the mouse leaves it);
    // `params()` null refuses the press, and its release sends nothing either.
    holdButton(label, method, params, flagName = 'flag') {
      const button = document.createElement('button');
      button.textContent = label;
      button.dataset.method = method;
      button.className = 'ptz-hold';
      let held = null;
      button.onmousedown = () => {
        held = params();
        if (held) { this.page.call(method, Object.assign({}, held, { [flagName]: true })); }
      };
      const release = () => {
        if (held) { this.page.call(method, Object.assign({}, held, { [flagName]: false })); }
        held = null;
      };
      button.onmouseup = release;
      button.onmouseleave = release;
      return button;
    }
  }

  Object.assign(PtzPad.prototype, global.PageElements);
  global.PtzPad = PtzPad;
})(typeof window !== 'undefined' ? window : globalThis);
