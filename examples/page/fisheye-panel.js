// The fisheye panel of the example page: dewarping of the selected window switched on and off, the
// camera's install mode, a display mode by name, and the install mode the stream reports
// ("FeInstallMode"; -1 when the lens data is not valid). A drag on the video area then turns the
// panorama or the view, as the mode follows the mouse.
(function (global) {
  'use strict';

  const MODES = [['BkOnePano', 'one panorama'], ['BkTwoPano', 'two panoramas'], ['BkOneEptz', 'one e-PTZ view'],
                 ['Original', 'the circle']];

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
      const install = this.select('fe-install', [['1', 'install 1'], ['2', 'install 2'], ['3', 'install 3']]);
      this.state = this.span('fe-install-state');
      this.state.textContent = 'install mode: not reported';
      e.append(legend,
        this.button('Dewarp on', 'fe-on', () => this.page.call('ControlFe', { enable: true })),
        install,
        this.button('Set install mode', 'fe-set-install', () => this.page.call('SetFeInstallMode', { mode: Number(install.value) })),
        mode,
        this.button('Show mode', 'fe-show', () => this.page.call('SetFeShowMode', { mode: mode.value })),
        this.button('Dewarp off', 'fe-off', () => this.page.call('ControlFe', { enable: false })),
        ' ', this.state);
    }

    attach(client) {
      client.on('FeInstallMode', (params) => {
        this.state.textContent = 'install mode: ' + params.installMode;
        this.state.dataset.mode = String(params.installMode);
      });
    }
  }

  Object.assign(FisheyePanel.prototype, global.PageElements);
  global.FisheyePanel = FisheyePanel;
})(typeof window !== 'undefined' ? window : globalThis);
