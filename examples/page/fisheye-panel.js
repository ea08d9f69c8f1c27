// The fisheye panel of the example page: dewarping of the selected window switched on and off, the
// camera's install mode, a display mode by name, and the install mode the stream reports
// ("FeInstallMode"; -1 when the lens data is not valid). A drag on the video area then turns the
// panorama or the view, moves or steers an e-PTZ window, as the mode follows the mouse. The
// camera-side layouts (the camera dewarps) are chosen with their e-PTZ index and position; what the
// user does on them comes back as "FisheyeParams", shown in the panel's last line.
(function (global) {
  'use strict';

  const MODES = [['BkOnePano', 'one panorama'], ['BkTwoPano', 'two panoramas'], ['BkOneEptz', 'one e-PTZ view'],
                 ['Original', 'the circle'],
                 ['BkOriPlusOneEptz', 'circle, 1 window'], ['BkOriPlusTwoEptz', 'circle, 2 windows'],
                 ['BkOriPlusThreeEptz', 'circle, 3 windows'], ['BkOriPlusFourEptz', 'circle, 4 windows'],
                 ['BkOriPlusEightEptz', 'circle, 8 windows'], ['BkPanoPlusOneEptz', 'panorama, 1 window'],
                 ['BkPanoPlusThreeEptz', 'panorama, 3 windows'], ['BkPanoPlusFourEptz', 'panorama, 4 windows'],
                 ['BkPanoPlusSixEptz', 'panorama, 6 windows'], ['BkPanoPlusEightEptz', 'panorama, 8 windows'],
                 ['BkOriSusPlusTwoEptz', 'floating circle, 2 windows'], ['BkOriSusPlusFourEptz', 'floating circle, 4 windows'],
                 ['BkPanoSusPlusFourEptz', 'floating panorama, 4 windows'],
                 ['VRPano', 'VR panorama'], ['VRSemiSphere', 'VR half sphere'], ['VRCylinder', 'VR cylinder'],
                 ['VRLittlePlanet', 'VR little planet']];
  const CAMERA_MODES = [['FtOriginal', 'circle'], ['FtOriPlusThreeEptz', 'circle, 3 windows'],
                        ['FtOriSusPlusOneEptz', 'floating circle, 1 window'], ['FtOriSusPlusTwoEptz', 'floating circle, 2 windows'],
                        ['FtOriSusPlusFourEptz', 'floating circle, 4 windows'], ['FtTwoPano', 'two panoramas']];

  class FisheyePanel {
    // element: the panel's container; page: {call}, the page's own call (shows and marks the reply).
    constructor(element, page) {
      this.element = element;
      this.page = page;
      this.build();
    }

    build() {
      const e = this.element;
      e.textContent = '';
      const legend = document.createElement('legend');
      legend.textContent = 'Fisheye';
      const mode = this.select('fe-mode', MODES.map(([name, text]) => [name, name + ' (' + text + ')']));
      // Install modes are the camera's codes, named as the stream reports them; the one it reports is chosen.
      const install = this.select('fe-install', [['1', 'install mode 1'], ['2', 'install mode 2'], ['3', 'install mode 3']]);
      this.install = install;
      this.state = this.span('fe-install-state');
      this.state.textContent = 'install mode: not reported';
      e.append(legend,
        this.button('Dewarp on', 'fe-on', () => this.page.call('ControlFe', { enable: true })),
        install,
        this.button('Set install mode', 'fe-set-install', () => this.page.call('SetFeInstallMode', { mode: Number(install.value) })),
        mode,
        this.button('Show mode', 'fe-show', () => this.page.call('SetFeShowMode', { mode: mode.value })),
        this.button('Dewarp off', 'fe-off', () => this.page.call('ControlFe', { enable: false })),
        ' ', this.state, document.createElement('br'));
      this.buildCameraSide();
    }

    // The camera-side layouts: a mode, the index of the e-PTZ window and its position (0..8191).
    buildCameraSide() {
      const mode = this.select('fe-camera-mode', CAMERA_MODES.map(([name, text]) => [name, name + ' (' + text + ')']));
      const index = this.select('fe-camera-index', [['1', 'index 1'], ['2', 'index 2'], ['3', 'index 3'], ['4', 'index 4']]);
      this.gesture = this.span('fe-gesture');
      this.gesture.textContent = 'camera-side gesture: none';
      this.element.append(mode, index,
        this.button('Camera layout', 'fe-camera-set', () => this.page.call('SetFisheyeParams', {
          mode: mode.value, index: Number(index.value), nX: 4096, nY: 4096, hAngle: 0, vAngle: 0 })),
        ' ', this.gesture);
    }

    attach(client) {
      client.on('FeInstallMode', (params) => {
        this.state.textContent = 'install mode: ' + params.installMode;
        this.state.dataset.mode = String(params.installMode);
        if ([...this.install.options].some((option) => option.value === String(params.installMode))) { this.install.value = String(params.installMode); }
      });
      client.on('FisheyeParams', (params) => {
        const what = params.stop ? 'stop' : 'move';
        this.gesture.textContent = 'camera-side gesture: ' + params.type + ' ' + (params.nIndex ?? '') + ' ' + what;
        this.gesture.dataset.type = String(params.type);
        this.gesture.dataset.index = String(params.nIndex ?? '');
        this.gesture.dataset.stop = String(params.stop === true);
      });
    }
  }

  Object.assign(FisheyePanel.prototype, global.PageElements);
  global.FisheyePanel = FisheyePanel;
})(typeof window !== 'undefined' ? window : globalThis);
