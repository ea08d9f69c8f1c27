// The heat-map panel of the example page: a device heat map, an AI heat map (people counted,
// average stay time or tracks) and an activity level map of a channel and time span over the
// selected window, each saved again at a path. "HeatMapStatus" events are listed, newest first.
// The crowd-density map of a window is switched here too, its look set, and where the plug-in's tool
// bar cannot show a window's "CrowdDistr" button ("SetVisibilityOfButton"), the panel shows one.
// The maps are asked of the device of the selected window; the methods use the component's latest
// login, so the page makes that device the latest login first (page.onDevice). "SaveHeatMap" and
// "SaveActiveLevelMap" exist only once a map was drawn.
(function (global) {
  'use strict';

  class HeatMapPanel {
    // element: the panel's container; page: {call, onDevice(method, action)}: the page's own call
    // (shows and marks the reply), and its road to the selected window's device for `action`.
    constructor(element, page) {
      this.element = element;
      this.page = page;
      this.build();
    }

    build() {
      const e = this.element;
      e.textContent = '';
      const legend = document.createElement('legend');
      legend.textContent = 'Heat maps';
      const begin = this.input('heat-begin', '2023-05-01 10:00:00', 18);
      const end = this.input('heat-end', '2023-05-01 11:00:00', 18);
      // The channel and span the shipped camera keeps statistics for; the channel counted as the
      // device rows count (CH1 first), the calls count from 0. The row's answer names the channel
      // asked beside the one the window shows.
      const channel = this.input('heat-channel', '3', 2);
      const asked = () => Math.max(0, (Number(channel.value) || 1) - 1);
      const type = this.input('heat-type', '0', 2);
      // Inside the page folder once the page knows it (suggestFolder).
      const path = this.input('heat-path', '', 22);
      path.placeholder = 'a .bmp file in a page folder';
      const span = () => ({ beginTime: begin.value, endTime: end.value, channel: asked() });
      // A map's picture path, or "" for none: then the reasons this panel can tell.
      const picture = (what) => ({
        failed: (result) => result === '',
        refusal: 'no ' + what + ': the device has no statistics for CH' + (asked() + 1) + ' from ' + begin.value + ' to ' +
                 end.value + ', the selected window shows no live video, or no storage folder is set',
      });
      const device = document.createElement('p');
      device.append('Span ', begin, ' to ', end, ' channel CH', channel, ' plan ', type,
        this.button('CreateHeatMap', 'heat-create',
                    () => this.onDevice('CreateHeatMap', async () => {
          // The map shows in the picture element over the selected window: switched on first.
          await this.page.call('EnableHeatMap', { bEnable: true });
          return this.page.call('CreateHeatMap', { ...span(), type: Number(type.value) }, picture('heat map'));
        }, asked())),
        ' path ', path,
        this.button('SaveHeatMap', 'heat-save', () => this.page.call('SaveHeatMap', { filePath: path.value })));
      const kind = document.createElement('select');
      kind.id = 'heat-ai-type';
      for (const name of ['HumanStatistics', 'AverageStayTime', 'HumanTrack']) {
        const option = document.createElement('option');
        option.value = option.textContent = name;
        kind.append(option);
      }
      const range = this.input('heat-range', '{"min": 1, "max": 10}', 20);
      const ai = document.createElement('p');
      ai.append('AI: ', kind,
        this.button('CreateAIHeatMap', 'heat-ai-create', () => this.onDevice('CreateAIHeatMap', () => this.page.call('CreateAIHeatMap', {
          ...span(), type: kind.value, ptzID: Number(type.value) }), asked())),
        ' range ', range,
        this.button('SetAIHeatMapParam', 'heat-ai-range', () => this.page.call('SetAIHeatMapParam', { param: range.value })));
      const groups = this.input('heat-groups', '8', 3);
      const activity = document.createElement('p');
      activity.append('Activity: ',
        this.button('EnableActiveLevelMap', 'heat-activity-on', () => this.page.call('EnableActiveLevelMap', { bEnable: true })),
        this.button('off', 'heat-activity-off', () => this.page.call('EnableActiveLevelMap', { bEnable: false })),
        ' groups ', groups,
        this.button('CreateActiveLevelMap', 'heat-activity-create', () => this.onDevice('CreateActiveLevelMap', () => this.page.call('CreateActiveLevelMap', {
          ...span(), groupcnt: Number(groups.value), type: Number(type.value) }, picture('activity map')), asked())),
        this.button('SaveActiveLevelMap', 'heat-activity-save',
                    () => this.page.call('SaveActiveLevelMap', { filePath: path.value })));
      // The window as the grid counts it (from 1), the selected one unless another is typed.
      const crowdWindow = this.input('heat-crowd-window', '1', 2);
      crowdWindow.dataset.follows = 'window';
      const alpha = this.input('heat-crowd-alpha', '70', 3);
      const region = this.input('heat-crowd-region', '-1 -1 -1 -1', 16);
      const crowdSwitch = (enable) => () => this.page.call('EnableCrowdDistriMap', { nodeIndex: Math.max(0, Number(crowdWindow.value) - 1), enable });
      const crowd = document.createElement('p');
      crowd.append('Crowd: window ', crowdWindow,
        this.button('EnableCrowdDistriMap', 'heat-crowd-on', crowdSwitch(true)),
        this.button('off', 'heat-crowd-off', crowdSwitch(false)),
        ' alpha ', alpha,
        this.button('SetCrowdDsitriAlhpa', 'heat-crowd-alpha-set', () => this.page.call('SetCrowdDsitriAlhpa', { alpha: Number(alpha.value) })),
        ' region ', region,
        this.button('SetVisibleRegion', 'heat-crowd-region-set', () => {
          const [left, top, right, bottom] = region.value.trim().split(/\s+/).map(Number);
          return this.page.call('SetVisibleRegion', { left, top, right, bottom });
        }));
      // The page's own crowd buttons, one per window the plug-in asked for.
      this.crowdButtons = document.createElement('span');
      this.crowdButtons.id = 'heat-crowd-buttons';
      crowd.append(this.crowdButtons);
      this.events = document.createElement('ol');
      this.events.id = 'heat-events';
      this.events.reversed = true;
      e.append(legend, device, ai, activity, crowd, this.events);
    }

    // `action` for `method` on the device of the selected window, through the page's road to it;
    // `channel`: the channel asked (from 0).
    onDevice(method, action, channel) { return this.page.onDevice ? this.page.onDevice(method, action, channel) : action(); }

    // The map's default file, in the page folder the page knows of.
    suggestFolder(folder) {
      const path = document.getElementById('heat-path');
      if (!path.value) { path.value = folder + '/heatmap.bmp'; }
    }

    attach(client) {
      client.on('HeatMapStatus', (params) => {
        const item = document.createElement('li');
        item.dataset.params = JSON.stringify(params);
        item.textContent = 'HeatMapStatus ' + JSON.stringify(params);
        this.events.prepend(item);
        while (this.events.children.length > 50) { this.events.lastChild.remove(); }
      });
      client.on('SetVisibilityOfButton', (params) => {
        if (params.name === 'CrowdDistriMap') { this.showCrowdButton(params.nodeIndex, params.visible === true); }
      });
    }
  }

  // A window's own crowd button: pressed, it switches the window's map on, and off again.
  HeatMapPanel.prototype.showCrowdButton = function (nodeIndex, visible) {
    const id = 'heat-crowd-button-' + nodeIndex;
    let button = document.getElementById(id);
    if (!visible) { if (button) { button.remove(); } return; }
    if (button) { return; }
    let on = false;
    button = this.button('CrowdDistr window ' + (nodeIndex + 1), id, async () => {
      const reply = await this.page.call('EnableCrowdDistriMap', { nodeIndex, enable: !on });
      if (reply && reply.result === true) { on = !on; button.dataset.on = String(on); }
      return reply;
    });
    button.dataset.on = 'false';
    this.crowdButtons.append(button);
  };

  Object.assign(HeatMapPanel.prototype, global.PageElements);
  global.HeatMapPanel = HeatMapPanel;
})(typeof window !== 'undefined' ? window : globalThis);
