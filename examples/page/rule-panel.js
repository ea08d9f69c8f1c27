// Rule shapes on the example page: a container for the selected window, shapes in it by type name
// (drawn with the mouse on the video area when their data are empty), redraw, delete and the
// configuration read back, and every "VideoAnalyzeConfig" the shapes send as they are drawn,
// moved or resized. A container belongs to the video its window showed when it was made: when that
// video ends or another takes the window, the container and its shapes are released.
(function (global) {
  'use strict';

  class RulePanel {
    // elements: {container, type, eventName, name, data, param, shapes, config, events};
    // page: {call, selectedNode}: the page's own call and the window the page acts on.
    constructor(elements, page) {
      this.elements = elements;
      this.page = page;
      this.containerId = '';
    }

    attach(client) {
      client.on('VideoAnalyzeConfig', (params) => {
        this.showEvent(params);
        this.addLaneSegment(params);
        // A drawing just ended (state 2 -> 3): its "Drawing done" tip has said what it had to say.
        if (params.eventType !== 1 && Number(params.preState) === 2 && Number(params.curState) === 3) { this.showTip(false); }
      });
    }

    // The container's tip over the window: shown while a shape is drawn, hidden once it is done.
    showTip(show) {
      if (!this.containerId) { return null; }
      return this.page.call('SetShowVideoAnalyseContainerTip', { containerID: this.containerId, show }, { quiet: true });
    }

    async createContainer() {
      const reply = await this.page.call('CreateVideoAnalyseContainer', {});
      this.containerId = reply && typeof reply.result === 'string' ? reply.result : '';
      this.elements.container.textContent = this.containerId
        ? 'container ' + this.containerId
        : 'no container: the selected window plays no video';
      this.elements.container.dataset.containerId = this.containerId;
      this.containerNode = this.page.selectedNode ? this.page.selectedNode() : 0;
      this.elements.container.dataset.node = String(this.containerNode);
      this.elements.shapes.textContent = '';
      return this.containerId;
    }

    // Window `node`'s video ended or changed: the rules drawn over it go with it.
    async windowChanged(node) {
      if (!this.containerId || node !== this.containerNode) { return null; }
      const id = this.containerId;
      this.forget('window ' + (node + 1) + '\'s video ended or changed: its rules were released');
      return this.page.call('ReleaseVideoAnalyseContainer', { containerID: id }, { quiet: true });
    }

    // No container any more; `text` says why.
    forget(text) {
      this.containerId = '';
      this.containerNode = undefined;
      this.elements.container.textContent = text;
      this.elements.container.dataset.containerId = '';
      this.elements.container.dataset.node = '';
      this.elements.shapes.textContent = '';
      this.elements.config.textContent = '';
      this.elements.config.dataset.config = '';
    }

    async createShape() {
      const e = this.elements;
      await this.showTip(true);
      const reply = await this.page.call('CreateMainVideoAnalyseShape', {
        containerID: this.containerId, eventName: e.eventName.value, shapeType: e.type.value,
        markedName: e.name.value, data: e.data.value.trim(), param: e.param.value.trim(),
      });
      const id = reply && typeof reply.result === 'string' ? reply.result : '';
      if (id) {
        const option = document.createElement('option');
        option.value = id;
        option.textContent = id + ' ' + e.type.value + ' ' + e.name.value;
        e.shapes.appendChild(option);
        e.shapes.value = id;
      }
      return id;
    }

    // A part of the selected composite: the name field names it ("DetectRegion", "SubRect", or the
    // part's type for the compose shapes); listed under its own ID.
    async addSubShape() {
      const e = this.elements;
      const main = this.selected();
      const id = await this.addPart(main, e.name.value, e.data.value.trim(), e.param.value.trim());
      // A lane line drawn across several lanes of a lane set: the lanes without a line of its
      // kind get their segment as an event of shape "0" (addLaneSegment).
      this.lastPart = { main, name: e.name.value };
      return id;
    }

    async addPart(main, name, data, param) {
      const e = this.elements;
      const reply = await this.page.call('AddSubVideoAnalyseShape', {
        containerID: this.containerId, mainShapeID: main, markedName: name, data, param,
      });
      const id = reply && typeof reply.result === 'string' ? reply.result : '';
      if (id) {
        const option = document.createElement('option');
        option.value = id;
        option.textContent = id + ' ' + name + ' of ' + main;
        e.shapes.appendChild(option);
        e.shapes.value = id;
      }
      return id;
    }

    // The page's answer to a lane segment: the line of the kind last added, in that lane, with the
    // segment's points (under the line's name for the kinds that are keyed by it).
    addLaneSegment(params) {
      const lane = params.eventParam && params.eventParam.leftLaneShapeID;
      if (params.shapeID !== '0' || !lane || !this.lastPart || !Array.isArray(params.data)) { return null; }
      const { main, name } = this.lastPart;
      const keyed = ['DetectLine', 'ForLine', 'MiddleLine', 'BackLine', 'StopLine', 'StayBoundaryLine'].includes(name);
      const data = JSON.stringify({ [keyed ? name : 'LineShape']: params.data });
      return this.addPart(main, name, data, JSON.stringify({ leftLaneShapeID: lane }));
    }

    selected() { return this.elements.shapes.value; }

    async redraw() {
      await this.showTip(true);
      return this.page.call('RedrawVideoAnalyseShape', { containerID: this.containerId, shapeID: this.selected() });
    }

    async remove() {
      const id = this.selected();
      const reply = await this.page.call('DeleteVideoAnalyseShape', { containerID: this.containerId, shapeID: id });
      if (reply && reply.result === true) {
        const option = this.elements.shapes.querySelector('option[value="' + id + '"]');
        if (option) { option.remove(); }
      }
      return reply;
    }

    async readConfig() {
      const reply = await this.page.call('GetVideoAnalyseShapeConfigData', { containerID: this.containerId, shapeID: this.selected() });
      const text = reply && typeof reply.result === 'string' ? reply.result.trim() : '';
      this.elements.config.textContent = text || '(no configuration yet)';
      this.elements.config.dataset.config = text;
      return text;
    }

    async release() {
      const reply = await this.page.call('ReleaseVideoAnalyseContainer', { containerID: this.containerId });
      if (reply && reply.result === true) { this.forget('released'); }
      return reply;
    }

    // One entry per event: the shape, the states and the grid points.
    showEvent(params) {
      const entry = document.createElement('div');
      entry.className = 'rule-event';
      entry.dataset.shapeId = params.shapeID;
      entry.dataset.preState = params.preState;
      entry.dataset.curState = params.curState;
      entry.dataset.data = JSON.stringify(params.data || []);
      entry.textContent = 'shape ' + params.shapeID + ' ' + params.shapeType + ' "' + params.markedName + '": ' +
        (params.eventType === 1 ? 'pressed' : 'state ' + params.preState + ' -> ' + params.curState) +
        ', points ' + JSON.stringify(params.data || []);
      this.elements.events.prepend(entry);
    }
  }

  global.RulePanel = RulePanel;
})(typeof window !== 'undefined' ? window : globalThis);
