// Analysis rules of a device on the example page: rule configuration switched on for the selected
// window (or through the display mode), a rule added by type, name and direction and then drawn
// with the mouse on the video area (a press at each point, a right click to finish), a
// configuration loaded by type, a rule deleted by name. The rules' write-backs go to page listener
// functions, which only the page host calls; a page on the WebSocket sees the rules on the video.
(function (global) {
  'use strict';

  const RULE_TYPES = ['CrossLineDetection', 'CrossRegionDetection', 'CrossFenceDetection', 'StayDetection',
    'WanderDetection', 'MoveDetection', 'ParkingDetection', 'NumberStat', 'RioterDetection', 'LeftDetection',
    'TakenAwayDetection', 'FaceDetection'];
  // SetRulesetup's types: what the configuration text holds.
  const CONFIG_TYPES = [['2', '2 rules'], ['1', '1 modules'], ['0', '0 global'], ['9', '9 modules as templates']];
  const DIRECTIONS = [['0', '0 both ways'], ['1', '1 A to B'], ['2', '2 B to A']];

  class AnalysisRulePanel {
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
      legend.textContent = 'Analysis rules';
      const enable = this.checkbox('ar-enable', false);
      enable.onchange = () => this.page.call('EnableRulesetup', { bFlag: enable.checked });
      this.state = this.span('ar-state');
      const on = document.createElement('p');
      on.append(this.label(enable, 'EnableRulesetup'),
        this.button('SetModuleMode 2', 'ar-mode', () => this.page.call('SetModuleMode', { nMode: 2 })),
        this.button('GetLoadIvsState', 'ar-loaded', () => this.loadState()), ' ', this.state);
      const type = this.select('ar-type', RULE_TYPES.map((name) => [name, name]));
      const name = this.input('ar-name', 'L1', 10);
      const direction = this.select('ar-direct', DIRECTIONS);
      const ptz = this.input('ar-ptz', '0', 2);
      const rule = document.createElement('p');
      rule.append('Rule ', type, ' name ', name, ' direction ', direction, ' preset ', ptz,
        this.button('AddShape', 'ar-add', () => this.page.call('AddShape', {
          type: 2, shapeType: type.value, name: name.value, direct: Number(direction.value), ptzID: Number(ptz.value) })),
        this.button('DeleteShape', 'ar-delete', () => this.page.call('DeleteShape', { name: name.value })),
        ' (after AddShape: a press at each point on the video, a right click to finish)');
      const config = document.createElement('textarea');
      config.id = 'ar-config';
      config.rows = 2;
      config.cols = 70;
      config.placeholder = '[{"Enable":true,"Name":"L1","Type":"CrossLineDetection","PtzPresetId":0,"Direction":0,' +
        '"DetectLine":[[2048,2048],[6144,6144]]}]';
      const configType = this.select('ar-config-type', CONFIG_TYPES);
      const load = document.createElement('p');
      load.append('Configuration ', config, ' type ', configType,
        this.button('SetRulesetup', 'ar-load', () => this.page.call('SetRulesetup', {
          config: config.value.trim(), type: Number(configType.value) })));
      e.append(legend, on, rule, load);
    }

    async loadState() {
      const reply = await this.page.call('GetLoadIvsState', {});
      const loaded = reply && reply.result === true;
      this.state.textContent = loaded ? 'rule engine loaded' : 'no rule engine';
      this.state.dataset.loaded = String(loaded);
      return loaded;
    }
  }

  Object.assign(AnalysisRulePanel.prototype, global.PageElements);
  global.AnalysisRulePanel = AnalysisRulePanel;
})(typeof window !== 'undefined' ? window : globalThis);
